// The commands of the S, T, L, V and M formats: WRITES, READS, WRITET,
// READT, WRITEL, READL, READV, WRITEM, READM, and READX and WRITEX, which
// only take their parameters.
#include <algorithm>
#include <span>

#include "data/sizes.hpp"
#include "data/spectral.hpp"
#include "data/stats.hpp"
#include "data/work_area.hpp"
#include "files/format_l.hpp"
#include "files/format_m.hpp"
#include "files/format_s.hpp"
#include "files/format_t.hpp"
#include "files/format_v.hpp"
#include "files/read_finish.hpp"
#include "files/write_finite.hpp"
#include "interp/commands.hpp"
#include "interp/data_cmd.hpp"
#include "interp/dispatch.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/msg.hpp"
#include "lang/params.hpp"
#include "lang/profile.hpp"
#include "lang/status.hpp"
#include "proc/maxent.hpp"

namespace {


// A second file name after its prompt; default is the last answer.
int read_other_name(const char* prompt, std::string& last, std::string& name)
{
    // The prompt is queued before the request it belongs to, and name starts as the last answer so
    // that answer is what the request offers as its default.
    param_push_prompt(prompt);
    name = last;
    if (param_get_string(name) != ST_OK) return ST_ERROR;
    // Stored only once the request has succeeded, so a failed one leaves the old default in place.
    // The stored copy is the untrimmed answer; the caller gets the trimmed one.
    last = name;
    name = trim_right(name);
    return ST_OK;
}

// Words a reader may fill from the start of the area of dim.
int64_t read_room(int dim) { return std::min<int64_t>(kBuildProfile.mem_max, area_capacity(dim)); }

// The current data as planes x rows rows of len values, by $DIM.
void current_shape(int64_t& planes, int64_t& rows, int64_t& len)
{
    // Lower dimensions are padded with 1 so one writer call serves all three: a 2D set with si1_2d
    // = 512 and si2_2d = 1024 becomes 1 plane of 512 rows of 1024 values. A $DIM other than 1 or 2
    // takes the 3D sizes.
    switch (g_spec.dim) {
    case 1: planes = 1; rows = 1; len = g_spec.si1_1d; break;
    case 2: planes = 1; rows = g_spec.si1_2d; len = g_spec.si2_2d; break;
    default: planes = g_spec.si1_3d; rows = g_spec.si2_3d; len = g_spec.si3_3d; break;
    }
}

// ---- S and T ---------------------------------------------------------

// READS keeps the max0 of the file as $ABSMAX.
constexpr ReadFinish kReadS{WindowReset::on_success, false, true, true};
// Differs from kReadS only in the second flag, which READS leaves false to keep the file's max0.
constexpr ReadFinish kReadT{WindowReset::on_success, true, true, true};

// The writers report their own failures, which fail the command: a macro
// stops rather than go on as if the data were saved.
int cmd_writes()
{
    std::string name;
    if (interp_read_file_name("Enter file name:", name) != ST_OK) return interp_fail("Error in reading.");
    int64_t planes, rows, len;
    current_shape(planes, rows, len);
    // Whatever failure status the writer returns becomes plain ST_ERROR, with no further message
    // here.
    return file_write_s(area_current(), planes, rows, len, name) == ST_OK ? ST_OK : ST_ERROR;
}

int cmd_writet()
{
    std::string name;
    if (interp_read_file_name("Enter file name:", name) != ST_OK) return interp_fail("Error in reading.");
    int64_t planes, rows, len;
    current_shape(planes, rows, len);
    return file_write_t(area_current(), planes, rows, len, name) == ST_OK ? ST_OK : ST_ERROR;
}

// The sizes are not set here: the reader gets only the name, and read_finish does the closing work
// on success and failure alike.
int cmd_reads()
{
    std::string name;
    if (interp_read_file_name("Enter file name:", name) != ST_OK) return interp_fail("Error in reading.");
    return read_finish(kReadS, file_read_s(name));
}

int cmd_readt()
{
    std::string name;
    if (interp_read_file_name("Enter file name:", name) != ST_OK) return interp_fail("Error in reading.");
    return read_finish(kReadT, file_read_t(name));
}

// ---- L ------------------------------------------------------------------

constexpr ReadFinish kReadL{WindowReset::never, true, true, false};
// WRITEL and READL share this default, so the name given to one is offered by the other.
std::string g_l_param_name;   // last parameter file answered

// Text for the L statuses that fail a command. L_NOT_FINITE must be handled before calling this,
// since the default branch would report it as a reading error.
const char* l_failure_text(int st)
{
    switch (st) {
    case L_NO_FILE: return "unable to open file";
    case L_TOO_BIG: return "Size too big for operation";
    case L_WRITE_ERROR: return "error in writing";
    case L_SAME_FILE: return "The data file and the parameter file must be different files";
    default: return "Error in reading.";
    }
}

// The dimension is checked before any name is asked for. The parameter file serves as a template
// here, whereas READL creates it.
int cmd_writel()
{
    if (g_spec.dim != 2) return interp_fail("command available on 2D data only");
    std::string name, par;
    if (interp_read_file_name("Enter file name:", name) != ST_OK ||
        read_other_name("Enter parameter file name (will be used as template)", g_l_param_name, par) != ST_OK)
        return interp_fail("Error in reading.");
    int st = file_write_l(name, par, area_2d(), g_spec.si1_2d, g_spec.si2_2d, g_spec.specw_1_2d,
                          g_spec.specw_2_2d);
    // write_refuse_not_finite gives the message for this case, so the command returns ST_ERROR
    // directly instead of adding a second text through interp_fail.
    if (st == L_NOT_FINITE) {
        write_refuse_not_finite();
        return ST_ERROR;
    }
    if (st != L_OK) return interp_fail(l_failure_text(st));
    return ST_OK;
}

// Reads into locals and copies them to g_spec only after success, so a failed read leaves the old
// sizes, spectral widths and offsets in force.
int cmd_readl()
{
    std::string name, par;
    if (interp_read_file_name("Enter file name:", name) != ST_OK) return interp_fail("Error in reading.");
    if (g_spec.dim != 2) return interp_fail("command available on 2D data only");
    if (read_other_name("Enter parameter file name (will be created) ", g_l_param_name, par) != ST_OK)
        return interp_fail("Error in reading.");
    int32_t rows = 0, len = 0, itype = 0;
    float sw1 = 0, sw2 = 0;
    int64_t written = 0;
    int st = file_read_l(name, par, area_2d(), read_room(2), rows, len, itype, sw1, sw2, written,
                         read_accept_size);
    // Must come before the status is looked at: a read that fails part way may already have stored
    // values, and the extent of the area has to cover them.
    read_note_extent(2, written);
    // A refusal ends here without a message from this command; the other failures get their text
    // below.
    if (st == READ_REFUSED) return read_finish(kReadL, st);
    if (st != L_OK) {
        // A bad header prints two messages: this one, then "Error in reading." from the default
        // branch of l_failure_text.
        if (st == L_BAD_SIZE) msg_print("The sizes in the file header are not valid");
        msg_error(l_failure_text(st));
        return read_finish(kReadL, st);
    }
    g_spec.si1_2d = rows;
    g_spec.si2_2d = len;
    g_spec.size_2d = (int32_t)size_product(rows, len);
    g_spec.itype_2d = itype;
    g_spec.specw_1_2d = sw1;
    g_spec.specw_2_2d = sw2;
    g_spec.offset_1_2d = 0;
    g_spec.offset_2_2d = 0;
    return read_finish(kReadL, ST_OK);
}

// ---- V ------------------------------------------------------------------

constexpr ReadFinish kReadV{WindowReset::on_success, true, true, false};

// $NOISE and $SHIFT from the last tenth of the n values read: the n - l
// values from value l (1-based), l = trunc(0.9 n).
void v_noise(const float* x, int64_t n)
{
    int64_t l = (int64_t)(0.9 * (double)n);
    // For n = 1, l is 0, and without the max the start index would be -1. For 4 blocks of 256
    // values, n = 1024 gives l = 921, first = 920 and 103 values, which all lie in the last row.
    int64_t first = std::max<int64_t>(l, 1) - 1;
    float sd = 0, mean = 0;
    stat_mean_sd(x + first, (int32_t)(n - l), sd, mean);
    g_maxent.noise = sd;
    g_maxent.shift = mean;
}

// 2D reads every block, one row each; 1D reads the first block only.
int cmd_readv()
{
    const int dim = g_spec.dim;
    if (dim == 3) return dc_fail_dim(dim);
    std::string name;
    if (interp_read_file_name("Enter file name:", name) != ST_OK) return interp_fail("Error in reading.");
    float* data = area_of_dim(dim);
    int32_t blocks = 0, np = 0, itype = 0;
    int64_t written = 0;
    // The argument after name limits the blocks: 1 for 1D, while 0 sets no limit for 2D.
    int st = file_read_v(data, read_room(dim), blocks, np, name, dim == 1 ? 1 : 0, itype, written,
                         read_accept_size);
    // Blocks read before a failure may have reached the DATA area.
    read_note_extent(dim, written);
    if (st != ST_OK) return read_finish(kReadV, st);
    // Widened before multiplying, so the product is formed in 64 bits.
    const int64_t n = (int64_t)blocks * np;
    if (dim == 2) {
        g_spec.si1_2d = blocks;
        g_spec.si2_2d = np;
        g_spec.size_2d = (int32_t)n;
        g_spec.itype_2d = itype;
        g_spec.offset_1_2d = 0;
        g_spec.offset_2_2d = 0;
        g_spec.specw_1_2d = SPECW_DEFAULT;
        g_spec.specw_2_2d = SPECW_DEFAULT;
    } else {
        g_spec.si1_1d = np;
        // A 1D set keeps only the lowest bit of the type; an itype of 3 is stored as 1.
        g_spec.itype_1d = itype & 1;
        g_spec.offset_1d = 0;
        g_spec.specw_1d = SPECW_DEFAULT;
    }
    // The noise is taken over all n values as one run, not row by row, and only after a good read,
    // so a failure leaves $NOISE and $SHIFT unchanged.
    v_noise(data, n);
    return read_finish(kReadV, ST_OK);
}

// ---- M ------------------------------------------------------------------

constexpr ReadFinish kReadM1d{WindowReset::on_success, true, false, true};
// In 2D the WINDOW weights are reset even when the read fails; in 1D only after a good read.
constexpr ReadFinish kReadM2d{WindowReset::always, true, false, true};

int cmd_writem()
{
    const int dim = g_spec.dim;
    if (dim == 3) return dc_fail_dim(dim);
    std::string name;
    if (interp_read_file_name("Enter file-name", name) != ST_OK)
        return interp_fail("Error in reading.");
    const int64_t n = dim == 1 ? g_spec.si1_1d : (int64_t)g_spec.si1_2d * g_spec.si2_2d;
    // Checked before file_write_m is called, so a NaN or infinite value stops the command before
    // that writer touches the named file.
    if (!write_data_finite(dim == 1 ? area_1d() : area_2d(), n)) return ST_ERROR;
    int st = dim == 1 ? file_write_m(name, area_1d(), 1, g_spec.si1_1d)
                      : file_write_m(name, area_2d(), g_spec.si1_2d, g_spec.si2_2d);
    if (st != ST_OK) return interp_fail("unable to open file");
    return ST_OK;
}

// Handles 1D and 2D with one reader call, then sets only the sizes; types, widths and offsets stay
// as they were.
int cmd_readm()
{
    const int dim = g_spec.dim;
    if (dim == 3) return dc_fail_dim(dim);
    std::string name;
    if (interp_read_file_name("Enter file-name", name) != ST_OK)
        return interp_fail("Error in reading.");
    int64_t rows = 0, cols = 0, written = 0;
    int st = file_read_m(name, read_room(dim), area_of_dim(dim), rows, cols, written, read_accept_size);
    read_note_extent(dim, written);
    // The 1D rules are used for a refusal in 2D too, because kReadM2d would reset the WINDOW
    // weights although nothing was accepted.
    if (st == READ_REFUSED) return read_finish(kReadM1d, st);
    if (dim == 1) {
        // Tested before st, so a 1D read that fails with rows still 0 also gets this message. The
        // last flag is false in this finish because the error has already been reported.
        if (rows != 1) {
            msg_error("command available on 1D data only");
            return read_finish({WindowReset::on_success, true, false, false}, ST_ERROR);
        }
        if (st == ST_OK) g_spec.si1_1d = (int32_t)cols;
        return read_finish(kReadM1d, st);
    }
    if (st == ST_OK) {
        g_spec.si1_2d = (int32_t)rows;
        g_spec.si2_2d = (int32_t)cols;
        g_spec.size_2d = (int32_t)(rows * cols);
    }
    return read_finish(kReadM2d, st);
}

// ---- READX and WRITEX ------------------------------------------------

int read_x_params()
{
    // The name and both numbers live in locals and are dropped on return. EXPNO and PROCNO start
    // at 1 on each call, so earlier answers are not remembered.
    std::string name;
    if (interp_read_file_name("Enter file-name", name) != ST_OK) return ST_ERROR;
    int expno = 1, procno = 1;
    param_push_prompt("Enter EXPNO ");
    if (param_get_int(expno) != ST_OK) return ST_ERROR;
    param_push_prompt("Enter PROCNO");
    if (param_get_int(procno) != ST_OK) return ST_ERROR;
    return ST_OK;
}

// Succeeds once the parameters are taken; no file is written.
int cmd_writex()
{
    if (read_x_params() != ST_OK) return interp_fail("Error in reading.");
    return ST_OK;
}

// The data stay as they are but count as freshly read.
int cmd_readx()
{
    if (read_x_params() != ST_OK) return interp_fail("Error in reading.");
    return read_finish({WindowReset::never, true, false, true}, ST_OK);
}

// Links each command name to its handler; a new command of these formats needs a row here to be
// included in the list handed out below.
const CommandRow kRows[] = {
    {"WRITET", cmd_writet}, {"READT", cmd_readt}, {"WRITES", cmd_writes}, {"READS", cmd_reads},
    {"WRITEL", cmd_writel}, {"READL", cmd_readl}, {"WRITEX", cmd_writex}, {"READX", cmd_readx},
    {"READV", cmd_readv},   {"WRITEM", cmd_writem}, {"READM", cmd_readm},
};

} // namespace

// The span points into the static table, so it stays valid for the whole run and the caller has
// nothing to free.
std::span<const CommandRow> format_file_commands() { return kRows; }
