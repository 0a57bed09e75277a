/*
 * Moves a data set to and from text with one value to a line. The writer checks that the values
 * are finite, creates the file, writes the header lines and then the rows; a failed write or an
 * interrupt ends in one place that discards the file. The data reader checks the room before it
 * stores anything, then fills the rows in order and keeps written up to date, so that a caller
 * knows how much was changed when it stops early.
 */
#include "files/format_t.hpp"

#include "files/new_file.hpp"
#include "files/text_format.hpp"
#include "files/write_finite.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/interrupt.hpp"
#include "lang/msg.hpp"
#include "lang/status.hpp"

int file_write_t(const float* data, int64_t planes, int64_t rows, int64_t len,
                 const std::string& name_in)
{
    std::string name = trim_right(name_in);
    if (name.empty()) {
        term_line(" filename: ");
        input_read_string_default(name);
        name = trim(name);
    }
    const int64_t rows_all = planes * rows;
    // Checked before the file is made: the formatting costs far more.
    if (!write_data_finite(data, rows_all * len)) return ST_ERROR;
    NewFile out;
    if (!out.create(name)) {
        msg_print("unable to open file! " + name);
        return ST_ERROR;
    }
    std::FILE* fp = out.fp();
    term_line(ListRecord().text("writing standard file").str());
    bool ok = true;
    for (const std::string& l : text_header_lines(text_header_from_spec(name), TextFlavour::t))
        if (ok) ok = std::fprintf(fp, "%s\n", l.c_str()) >= 0;

    std::string line;
    for (int64_t r = 0; r < rows_all && ok; ++r) {
        if ((r + 1) % 16 == 0) term_line(fmt_i(r + 1, 6) + fmt_i(len, 6));
        const float* row = data + r * len;
        for (int64_t j = 0; j < len && ok; ++j) {
            line = fmt_g(row[j], 15, 8);
            line += '\n';
            ok = std::fwrite(line.data(), 1, line.size(), fp) == line.size();
        }
        if (g_interrupt) ok = false;
    }
    if (!ok || !out.keep()) {
        out.discard();
        msg_print(" error in writing the file");
        return ST_ERROR;
    }
    return ST_OK;
}

int file_read_t(const std::string& name) { return text_read_file(name, TextFlavour::t); }

int file_read_t_data(std::FILE* fp, float* data, int64_t rows, int64_t len, int64_t room,
                     int64_t& written)
{
    written = 0;
    // Must come before the next test, which divides by len.
    if (len == 0) {
        msg_print("size of the aquisition dimension is zero!!!");
        return ST_ERROR;
    }
    // Dividing avoids a product rows x len that could overflow. With room 100 and len 30, 100 / 30
    // = 3, so 3 rows pass and 4 are refused.
    if (rows > room / len) {
        msg_print("the file is too big!!!");
        return ST_ERROR;
    }
    std::string line;
    for (int64_t r = 0; r < rows; ++r) {
        if ((r + 1) % 16 == 0) term_line("+" + fmt_i(r + 1, 6) + fmt_i(len, 6));
        float* row = data + r * len;
        for (int64_t j = 0; j < len; ++j) {
            int st = text_read_line(fp, line, 256);
            if (st == TEXT_EOF) return TEXT_EOF;   // early end: no message
            double v = 0;
            if (st != ST_OK || text_parse_real(line, v) != 0) {
                msg_print("Error in reading the data");
                return ST_ERROR;
            }
            row[j] = (float)v;
            // Counts through the value just stored: with len 4, the third value of the second row
            // gives 1 x 4 + 2 + 1 = 7.
            written = r * len + j + 1;
        }
        if (g_interrupt) {
            msg_print("Error in reading the data");
            return ST_ERROR;
        }
    }
    return ST_OK;
}
