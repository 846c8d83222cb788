// Growable tables, heap sort order, console ring, string pool, suffixes
// and the fatal allocation path.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "base/util_alloc.h"
#include "base/util_array.h"
#include "base/util_console.h"
#include "base/util_sort.h"
#include "base/util_string.h"

// Pins down the exact results of the base helpers, including edge cases that callers can lean on,
// such as where a sort puts equal keys. Most tests run a small table of inputs against expected
// outputs. The console is one global ring that keeps a pointer to the caller's clock, so its test
// clears it first and detaches the clock at the end. The allocation failure ends the process and
// is therefore run in a child.
TEST(UtilArray, GrowsFrom16To32KeepingOrder)
{
    growable_array a;
    ASSERT_EQ(util_array_init(&a, sizeof(int)), 1);
    EXPECT_EQ(a.capacity, 16);
    // The 17th append finds all 16 places taken and doubles the capacity.
    for (int i = 0; i < 17; i++)
        ASSERT_EQ(util_array_append(&a, &i), 1);
    EXPECT_EQ(a.capacity, 32);
    EXPECT_EQ(a.count, 17);
    for (int i = 0; i < 17; i++)
        EXPECT_EQ(*(int *)util_array_at(&a, i), i);
    EXPECT_EQ(util_array_at(&a, -1), nullptr);
    // The bound is the count, not the capacity: index 17 lies within the 32 places but holds no
    // element.
    EXPECT_EQ(util_array_at(&a, 17), nullptr);
    util_array_free(&a);
}

TEST(UtilArray, RemoveKeepsOrderAndNullAppendsZeros)
{
    growable_array a;
    util_array_init(&a, sizeof(int));
    for (int i = 0; i < 5; i++)
        util_array_append(&a, &i);
    EXPECT_EQ(util_array_remove(&a, 1), 1);
    // One element is already gone, so the count is 4 and index 4 is just past the end. The call
    // returns 0 and changes nothing.
    EXPECT_EQ(util_array_remove(&a, 4), 0);
    util_array_append(&a, NULL);
    int expect[] = {0, 2, 3, 4, 0};
    ASSERT_EQ(a.count, 5);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(*(int *)util_array_at(&a, i), expect[i]);
    util_array_free(&a);
}

struct keyed {
    int key;
    char tag;
};

// The subtraction cannot overflow because the keys are single digits.
static int by_key(const void *a, const void *b)
{
    return ((const keyed *)a)->key - ((const keyed *)b)->key;
}

// The tag order after sorting; ties land where the sift puts them, which
// callers depend on (a stable sort would give another order).
static std::string sorted_tags(const char *keys)
{
    // Holds at most 16 records and the length is not checked, so keep the key strings within that.
    keyed items[16];
    int n = (int)strlen(keys);
    for (int i = 0; i < n; i++)
        items[i] = {keys[i] - '0', (char)('a' + i)};
    util_heap_sort(items, n, sizeof(keyed), by_key);
    std::string out;
    for (int i = 0; i < n; i++)
        out += items[i].tag;
    return out;
}

TEST(UtilHeapSort, TieOrder)
{
    // Tags give the original positions. For "212" the records are a2, b1, c2: the result "bca"
    // puts c before a, where a stable sort would give "bac".
    struct {
        const char *keys, *tags;
    } rows[] = {
        {"", ""},       {"7", "a"},     {"111", "bca"},     {"1111", "bcda"},
        {"121", "acb"}, {"212", "bca"}, {"31524", "bdaec"},
    };
    for (auto &r : rows)
        EXPECT_EQ(sorted_tags(r.keys), r.tags) << r.keys;
}

static int by_int(const void *a, const void *b)
{
    // Comparing instead of subtracting gives -1, 0 or 1 without overflow for any pair of ints.
    int x = *(const int *)a, y = *(const int *)b;
    return (x > y) - (x < y);
}

TEST(UtilHeapSort, SortsLargeRecordsAscending)
{
    int v[500];
    // A fixed seed repeats the same data on every run. The shift leaves 24 bits, so the cast stays
    // non-negative and values fall in 0 to 999.
    unsigned seed = 7;
    for (int &x : v) {
        seed = seed * 1103515245u + 12345u;
        x = (int)(seed >> 8) % 1000;
    }
    util_heap_sort(v, 500, sizeof(int), by_int);
    for (int i = 1; i < 500; i++)
        ASSERT_LE(v[i - 1], v[i]);
}

TEST(UtilConsole, RingWrapsCutsAndCountsNotices)
{
    double clock = 10.0;
    util_console_set_clock(&clock);
    util_console_clear();
    std::string long_line(200, 'x');
    EXPECT_EQ(util_console_print(long_line.c_str()), 1);
    EXPECT_EQ(strlen(util_console.lines[0]), 127u);
    for (int i = 1; i < 6; i++)
        util_console_print("notice\n");
    EXPECT_EQ(util_console.notice_count, 5);
    EXPECT_STREQ(util_console.lines[5], "notice\n");
    // The console reads the clock through the pointer, so the new time needs no second call. The
    // expiry is 12.5 + 2 = 14.5.
    clock = 12.5;
    util_console_print("late");
    EXPECT_DOUBLE_EQ(util_console.notice_expiry, 14.5);
    // Seven lines are in already, so 8 to 1000 fills the ring exactly and the next slot is 0
    // again.
    for (int i = 8; i <= 1000; i++)
        util_console_print(i == 1000 ? "last" : "filler");
    EXPECT_EQ(util_console.next, 0);
    util_console_print("wrapped");
    EXPECT_STREQ(util_console.lines[0], "wrapped");
    EXPECT_STREQ(util_console.lines[999], "last");
    // clock is a local variable, and the console must not keep its address after the test returns.
    util_console_set_clock(NULL);
}

TEST(UtilString, InternSharesOneCopy)
{
    // Two arrays guarantee different addresses, which equal string literals would not.
    char a[] = "rider", b[] = "rider";
    const char *p = str_intern(a);
    EXPECT_EQ(str_intern(b), p);
    EXPECT_NE(str_intern("bike"), p);
    EXPECT_STREQ(p, "rider");
    EXPECT_NE((const void *)p, (const void *)a);
}

TEST(UtilString, ReplaceSuffix)
{
    // A suffix that does not match, by length or by case, gives NULL. An empty suffix matches
    // everything, so the replacement is simply appended.
    struct {
        const char *name, *suffix, *replacement, *expect;
    } rows[] = {
        {"bike.png", ".png", "_dirty.png", "bike_dirty.png"},
        {".png", ".png", "x", "x"},
        {"png", ".png", "x", NULL},
        {"bike.PNG", ".png", "x", NULL},
        {"bike.png", "", "!", "bike.png!"},
    };
    for (auto &r : rows) {
        char *out = str_replace_suffix(r.name, r.suffix, r.replacement);
        if (r.expect)
            EXPECT_STREQ(out, r.expect) << r.name;
        else
            EXPECT_EQ(out, nullptr) << r.name;
        // The result belongs to the caller; free accepts the NULL of the rows without a match.
        free(out);
    }
}

TEST(UtilString, EndsWithComparesTheWholeSuffix)
{
    struct {
        const char *text, *suffix;
        int expect;
    } rows[] = {
        {"demos/a.qzdemo", ".qzdemo", 1},
        {"a.qzdemo.tmp", ".qzdemo", 0},
        {".png", ".png", 1},
        {"png", ".png", 0},
        {"x_norm.png", "_norm.png", 1},
        {"any", "", 1},
        {"", "a", 0},
    };
    for (auto &r : rows)
        EXPECT_EQ(str_ends_with(r.text, r.suffix), r.expect) << r.text << " / " << r.suffix;
}

#if !defined(__SANITIZE_ADDRESS__)
TEST(UtilAlloc, FailureEndsWithMessage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Set before the death test so that the child process inherits it.
    setenv("TRELVANE_NO_MESSAGE_BOX", "1", 1);
    EXPECT_EXIT(mem_alloc_or_die(SIZE_MAX / 2), testing::ExitedWithCode(1),
                "Out of virtual memory");
}
#endif
