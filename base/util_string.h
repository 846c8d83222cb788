// Strings: the pool of interned texts and small suffix helpers.
#pragma once

// The pooled copy of text (one per distinct text, kept for the run); never
// null. The caller keeps it and never frees it.
const char *str_intern(const char *text);
// When name ends with suffix (exact bytes): a new heap copy with that suffix
// replaced by replacement, owned by the caller; otherwise null.
char *str_replace_suffix(const char *name, const char *suffix, const char *replacement);
// 1 when text ends with suffix (exact bytes; any text ends with ""), else 0.
int str_ends_with(const char *text, const char *suffix);
