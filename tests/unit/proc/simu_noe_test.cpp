// The fixed-column records of the chemical-shift and relaxation files and
// the NOE FID against a direct evaluation of its closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "proc/simu_noe.hpp"

// Fields are cut by column, not split at blanks: the number ends at column 12, the shift at column
// 21 and the width at column 30. The key joins a four-column atom name to the three-column number
// text, so HN and 5 are held apart by four blanks.
TEST(SimuNoe, ShiftRecordsByColumns)
{
    struct Case {
        const char* line;
        bool ok;
        const char* key;
        int number;
        float shift, width;
    };
    const Case cases[] = {
        {"HN   GLY   5     8.10      5.0", true, "HN    5", 5, 8.10f, 5.0f},
        {"HA2  ALA 123    -1.25     12.5", true, "HA2 123", 123, -1.25f, 12.5f},
        // Digits without a point carry the field's decimals; a short line
        // reads on in blanks, so a missing width is 0.
        {"HB   LYS  12      812", true, "HB   12", 12, 8.12f, 0.0f},
        {"HN   GLY  x5     8.10      5.0", false, "", 0, 0, 0},
        {"HN   GLY   5     8.1a      5.0", false, "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        ShiftRecord r;
        ASSERT_EQ(noe_parse_shift_record(c.line, r), c.ok) << c.line;
        // A refused line promises nothing about the record, so its fields are compared only after
        // a success.
        if (!c.ok) continue;
        EXPECT_EQ(noe_atom_key(r), c.key) << c.line;
        EXPECT_EQ(r.number, c.number) << c.line;
        EXPECT_FLOAT_EQ(r.shift, c.shift) << c.line;
        EXPECT_FLOAT_EQ(r.width, c.width) << c.line;
    }
}

TEST(SimuNoe, ShiftRecordWrittenInItsColumnsReadsBack)
{
    // The residue number is held twice, as padded text and as an integer. The text must keep its
    // two leading blanks, because the key read back below is compared with its padding.
    const ShiftRecord r{"HN", "GLY", "  5", 5, 8.1f, 5.0f};
    const std::string line = noe_format_shift_record(r);
    EXPECT_EQ(line, "HN   GLY   5     8.10      5.0");
    ShiftRecord back;
    ASSERT_TRUE(noe_parse_shift_record(line, back));
    EXPECT_EQ(noe_atom_key(back), "HN    5");
}

TEST(SimuNoe, CormaRecordsAndFrequency)
{
    CormaRecord r;
    // Both atom names come out as seven-character keys, the same form noe_atom_key gives for a
    // shift record.
    ASSERT_TRUE(noe_parse_corma_record("HN    5 HA    5     2.500   0.12345", r));
    EXPECT_EQ(r.first, "HN    5");
    EXPECT_EQ(r.second, "HA    5");
    EXPECT_FLOAT_EQ(r.value, 2.5f);
    EXPECT_FLOAT_EQ(r.intensity, 0.12345f);
    EXPECT_FALSE(noe_parse_corma_record("HN    5 HA    5     2.500   abcdefg", r));

    int32_t mhz = 0;
    // Text after the digits is ignored, while a letter among them, as in 6x0 below, makes the call
    // fail.
    ASSERT_TRUE(noe_parse_corma_frequency("                                600 MHz", mhz));
    EXPECT_EQ(mhz, 600);
    EXPECT_FALSE(noe_parse_corma_frequency("                                6x0", mhz));
}

TEST(SimuNoe, SaveLineLayout)
{
    const NoeAtom a{"HA    1", 4.0f, 4.0f, true, false}, b{"HN    1", 8.1f, 5.0f, true, true};
    // The two atoms differ in their last flag, yet neither flag leaves a trace in the line.
    EXPECT_EQ(noe_save_line(a, b, 0.5f),
              " HA    1      4.00       4.00   HN    1      8.10       5.00        0.50000");
}

// Two peaks on an 8 x 12 set: every word against the sum of the damped
// products written out directly, the first row pair and first column pair
// halved.
TEST(SimuNoe, FidIsTheSumOfTheDampedProducts)
{
    const std::vector<NoeAtom> atoms = {{"A      ", 1100.0f, 30.0f, true, true}, {"B      ", 1900.0f, 50.0f, true, true}};
    // The second peak takes its F2 shift, 1100, from outside the F2 window 1500..2100 and must
    // still be summed. Its offset of -700 sampled in steps of 1/600 gives the same phases as -100.
    const std::vector<NoePeak> peaks = {{0, 1, 0.5f}, {1, 0, 2.0f}};
    // The order is low F1, low F2, high F1, high F2. The widths are therefore 2000 - 1000 = 1000
    // and 2100 - 1500 = 600, and the centres 1500 and 1800.
    const NoeWindow w{1000.0f, 1500.0f, 2000.0f, 2100.0f};
    const int si1 = 8, si2 = 12;
    // The fill of 7 shows that the call replaces the old contents instead of adding to them.
    std::vector<float> m(si1 * si2, 7.0f);
    float sw1 = 0, sw2 = 0;
    ASSERT_TRUE(simu_noe_fid_2d(m.data(), si1, si2, atoms, peaks, w, sw1, sw2));
    EXPECT_FLOAT_EQ(sw1, 1000.0f);
    EXPECT_FLOAT_EQ(sw2, 600.0f);
    const double c1 = 1500.0, c2 = 1800.0;
    for (int p = 0; p < si1 / 2; ++p)
        for (int u = 0; u < si2 / 2; ++u) {
            const double t1 = p / 1000.0, t2 = u / 600.0;
            double v[4] = {0, 0, 0, 0};
            for (const NoePeak& pk : peaks) {
                const NoeAtom &a = atoms[pk.f1], &b = atoms[pk.f2];
                const double ph1 = 2 * M_PI * (a.shift - c1) * t1, ph2 = 2 * M_PI * (b.shift - c2) * t2;
                const double h = pk.intensity * std::exp(-t1 * a.width) * std::exp(-t2 * b.width);
                v[0] += h * std::cos(ph2) * std::cos(ph1);
                v[1] += h * std::sin(ph2) * std::cos(ph1);
                v[2] += h * std::cos(ph2) * std::sin(ph1);
                v[3] += h * std::sin(ph2) * std::sin(ph1);
            }
            // The halvings multiply at the origin: both peaks have phase 0 there, so the first
            // word is (0.5 + 2.0) * 0.25 = 0.625.
            const double scale = (p == 0 ? 0.5 : 1.0) * (u == 0 ? 0.5 : 1.0);
            for (int q = 0; q < 4; ++q) {
                // The high bit of q picks the F1 sine row and the low bit the F2 sine column.
                const int row = 2 * p + q / 2, col = 2 * u + q % 2;
                EXPECT_NEAR(m[row * si2 + col], v[q] * scale, 1e-5) << p << " " << u << " " << q;
            }
        }
}
