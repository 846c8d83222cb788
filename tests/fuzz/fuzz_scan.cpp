// The formatted stream reader: the conversions the game's text formats use,
// over and over until the input runs out.
#include "base/fs.h"
#include "base/scan.h"
#include "base/stream.h"
#include "tests/fuzz/fuzz_support.h"

// Stores the input as a file and scans it with eight formats in rotation, so that each one starts
// wherever the last one stopped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_user_dir();
    fuzz_put("fuzz.txt", std::string((const char *)data, size));
    stream *s = fs_open("@fuzz.txt", "rb");
    if (!s)
        return 0;
    int i[3];
    float f[4];
    char word[1024], word2[16];
    double d;
    long double ld;
    short h;
    long total = 0;
    // The round limit ends the loop even when a format mismatches without consuming input.
    for (int round = 0; round < 400; round++) {
        int n = 0;
        switch (round % 8) {
        case 0: n = fs_scanf(s, "%d %d", &i[0], &i[1]); break;
        case 1: n = fs_scanf(s, "[%f %f %f] %f", &f[0], &f[1], &f[2], &f[3]); break;
        case 2: n = fs_scanf(s, "%1023s", word); break;
        case 3: n = fs_scanf(s, " %x %c", (unsigned *)&i[0], word2); break;
        case 4: n = fs_scanf(s, "SOUNDTABLE %d %d", &i[0], &i[1]); break;
        case 5: n = fs_scanf(s, "%15s %5d%n", word2, &i[0], &i[2]); break;
        case 6: n = fs_scanf(s, "%f%%%lf %Lf", &f[0], &d, &ld); break;
        case 7: n = fs_scanf(s, "%1023[^\n] %hd %*d", word, &h); break;
        }
        total += n;
        // A negative result alone doesn't stop the loop: one byte is then read, and scanning goes
        // on behind it unless the stream has ended.
        if (n < 0 && fs_getc(s) < 0)
            break;
    }
    fs_close(s);
    (void)total;
    return 0;
}
