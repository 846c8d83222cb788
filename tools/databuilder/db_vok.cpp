// The ".vok" archive packer. An archive is a text header, one line per
// member "size path\n" (decimal size, one blank, the member's relative path),
// ended by the line "-\n", followed by the members' bytes back to back in
// header order. The reader drops any header line longer than 1023 bytes with
// its line feed, so such names are refused here. Members are sorted by name
// (byte order) so the archive does not depend on the table's order.
#include "tools/databuilder/db.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int db_member_compare(const void *a, const void *b)
{
    return strcmp(((const db_member *)a)->name, ((const db_member *)b)->name);
}

static int db_vok_name_ok(const char *name)
{
    size_t n = strlen(name);
    if (n == 0 || n > 1000)
        return 0;
    return strchr(name, '\n') == 0 && strchr(name, '\r') == 0;
}

int db_vok_pack(db_member *members, int count, db_buf *out)
{
    qsort(members, (size_t)count, sizeof *members, db_member_compare);
    for (int i = 0; i < count; i++) {
        if (!db_vok_name_ok(members[i].name)) {
            fprintf(stderr, "databuilder: bad archive member name '%s'\n", members[i].name);
            return 0;
        }
        if (i > 0 && strcmp(members[i - 1].name, members[i].name) == 0) {
            fprintf(stderr, "databuilder: archive member '%s' given twice\n", members[i].name);
            return 0;
        }
        db_buf_printf(out, "%zu %s\n", members[i].data.len, members[i].name);
    }
    db_buf_printf(out, "-\n");
    for (int i = 0; i < count; i++)
        db_buf_put(out, members[i].data.bytes, members[i].data.len);
    return 1;
}
