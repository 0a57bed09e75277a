// SIMUNOE: a 2D NOESY FID from a chemical-shift file and a cross-relaxation
// listing, with the selected cross peaks listed in a save file. CHEMS: adds
// records to a chemical-shift file.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "files/new_file.hpp"
#include "files/replace_file.hpp"
#include "files/text_format.hpp"
#include "interp/commands.hpp"
#include "interp/data_cmd.hpp"
#include "interp/dispatch.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/msg.hpp"
#include "lang/params.hpp"
#include "lang/status.hpp"
#include "proc/simu.hpp"
#include "proc/simu_noe.hpp"

namespace {

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
// A failed fopen gives an empty pointer, which callers test; fclose is not called for an empty
// one.
FilePtr open_file(const std::string& name, const char* mode) { return {std::fopen(name.c_str(), mode), std::fclose}; }

// Prints and returns ST_ERROR, so a caller can report and leave in a single return statement.
int fail_print(const std::string& text)
{
    msg_print(text);
    return ST_ERROR;
}
int fail_open(const std::string& name) { return fail_print("Error in opening file " + name); }
int fail_file(const std::string& name) { return fail_print("Error in reading file " + name); }
int fail_reading() { return fail_print("Error in reading"); }

// Reads into a copy, so a failed read keeps the previous answer. Blanks around the reply are
// dropped, which matters because most replies are file names.
bool ask_text(const char* prompt, std::string& v)
{
    param_push_prompt(prompt);
    std::string r = v;
    if (param_get_string(r) != ST_OK) return false;
    v = trim(r);
    return true;
}

bool ask_real(const char* prompt, float& v)
{
    param_push_prompt(prompt);
    return param_get_real(v) == ST_OK;
}

bool ask_int(const char* prompt, int& v)
{
    param_push_prompt(prompt);
    return param_get_int(v) == ST_OK;
}

// ---- SIMUNOE ---------------------------------------------------------------

struct NoeKept {
    std::string shift_file, corma_file, save_file;
    // Stays in PPM, as typed. The Hz version goes into NoeInput, so the next run offers the same
    // PPM limits again.
    NoeWindow window;
};
NoeKept g_noe_kept;

// What the dialogue and the files gave.
struct NoeInput {
    int si1 = 0, si2 = 0;
    NoeWindow window;   // in Hz once read
    std::vector<NoeAtom> atoms;
    // Peaks name their atoms by index into atoms, so that list must not be reordered or shortened
    // once peaks exist.
    std::vector<NoePeak> peaks;
};

// The kept atoms from the chemical-shift file; records counts every record.
int read_shift_file(const std::string& name, const NoeWindow& w, std::vector<NoeAtom>& atoms, int& records)
{
    FilePtr f = open_file(name, "r");
    if (!f) return fail_open(name);
    std::string line;
    // The first line is a heading and is read without being parsed. A file with no line at all is
    // accepted and gives no atoms.
    int st = text_read_line(f.get(), line, NOE_SHIFT_LINE);
    if (st == TEXT_EOF) return ST_OK;
    if (st != 0) return fail_file(name);
    records = 0;
    while ((st = text_read_line(f.get(), line, NOE_SHIFT_LINE)) == 0) {
        if (is_blank(line)) continue;
        ShiftRecord r;
        if (!noe_parse_shift_record(line, r)) return fail_file(name);
        ++records;
        // Both limits belong to the window. With 6 to 10 in dim 1 and 0 to 5 in dim 2, a shift of
        // 8.2 sets in1 alone; an atom in neither window is counted in records but not kept.
        NoeAtom a{noe_atom_key(r), r.shift, r.width, w.min1 <= r.shift && r.shift <= w.max1,
                  w.min2 <= r.shift && r.shift <= w.max2};
        if (!a.in1 && !a.in2) continue;
        // Only kept atoms count towards the limit, so a long file is fine as long as the windows
        // are narrow enough.
        if ((int32_t)atoms.size() >= NOE_ATOM_MAX)
            return fail_print("error : more than " + std::to_string(NOE_ATOM_MAX) + " atoms in the windows");
        atoms.push_back(std::move(a));
    }
    return st == TEXT_EOF ? ST_OK : fail_file(name);
}

// Returns the first match, so of two records with the same key the earlier one is used; -1 means
// that the atom is not in the windows or not in the file.
int find_atom(const std::vector<NoeAtom>& atoms, const std::string& name)
{
    for (size_t i = 0; i < atoms.size(); ++i)
        if (atoms[i].name == name) return (int)i;
    return -1;
}

// Selects the cross peaks of the listing and writes them to the save file.
int read_corma_file(std::FILE* f, const std::string& name, std::FILE* save, const std::string& save_name,
                    float factor, NoeInput& in, int32_t& mhz)
{
    std::string line;
    // The listing starts with five heading lines and the fourth holds the spectrometer frequency.
    // It must be positive, since shifts are multiplied by it later. A listing shorter than five
    // lines is an error.
    for (int k = 1; k <= 5; ++k) {
        if (text_read_line(f, line, NOE_SHIFT_LINE) != 0) return fail_file(name);
        if (k == 4 && (!noe_parse_corma_frequency(line, mhz) || mhz <= 0)) return fail_file(name);
    }
    int st, records = 0;
    bool written = true;
    while ((st = text_read_line(f, line, NOE_SHIFT_LINE)) == 0) {
        if (is_blank(line)) continue;
        CormaRecord r;
        if (!noe_parse_corma_record(line, r)) return fail_file(name);
        // Counts each record that parses, including those whose atoms are later skipped.
        if (++records > NOE_RECORD_MAX)
            return fail_print("error : more than " + std::to_string(NOE_RECORD_MAX) + " records in " + name);
        const int a = find_atom(in.atoms, r.first), b = find_atom(in.atoms, r.second);
        if (a < 0 || b < 0) continue;
        const NoeAtom &aa = in.atoms[a], &bb = in.atoms[b];
        // Stores a peak and writes its line to the save file. False means the peak list is full; a
        // failed write is remembered in written and reported after the loop.
        auto add = [&](int f1, int f2) {
            if ((int32_t)in.peaks.size() >= NOE_PEAK_MAX) return false;
            in.peaks.push_back({f1, f2, r.intensity});
            const std::string out = noe_save_line(in.atoms[f1], in.atoms[f2], r.intensity) + "\n";
            written = written && std::fputs(out.c_str(), save) >= 0;
            return true;
        };
        const std::string too_many = "error : more than " + std::to_string(NOE_PEAK_MAX) + " peaks";
        // One record can give two peaks, one on each side of the diagonal. If the first atom lies
        // only in window 1 and the second only in window 2, just the (a, b) peak is made.
        if (aa.in1 && bb.in2 && !add(a, b)) return fail_print(too_many);
        if (bb.in1 && aa.in2) {
            if (a != b) {
                if (!add(b, a)) return fail_print(too_many);
            } else if (!in.peaks.empty()) {
                // For an atom paired with itself both tests are the same, so the peak has just
                // been added and is the last in the list. It is scaled instead of being added
                // twice. The save file already has the unscaled value: 0.8 with a factor of 0.5 is
                // listed as 0.8 and simulated as 0.4.
                in.peaks.back().intensity *= factor;
            }
        }
    }
    if (st != TEXT_EOF) return fail_file(name);
    if (!written) return fail_print("error in writing " + save_name);
    return ST_OK;
}

// The dialogue, the three files and the working lists.
int simu_noe_read_input(NoeInput& in, float& factor)
{
    NoeKept& k = g_noe_kept;
    if (!ask_text("Name of chemical shift file", k.shift_file) || !ask_text("Name of Corma file", k.corma_file) ||
        !ask_text("Name of save file", k.save_file))
        return fail_reading();
    param_push_prompt("window limits in PPM");
    NoeWindow& w = k.window;
    if (!ask_real("Chemical shift min dim 1=", w.min1) || !ask_real("Chemical shift min dim 2=", w.min2) ||
        !ask_real("Chemical shift max dim 1=", w.max1) || !ask_real("Chemical shift max dim 2=", w.max2))
        return fail_reading();
    // The current 2D sizes are the defaults; sizes and factor are not kept from one run to the
    // next.
    in.si1 = g_spec.si1_2d;
    in.si2 = g_spec.si2_2d;
    if (!ask_int("Data size in dim 1", in.si1) || !ask_int("Data size in dim 2", in.si2)) return fail_reading();
    factor = 1.0f;
    if (!ask_real("Multiplication factor of the diagonal", factor)) return fail_reading();

    // Written as a negation so that equal limits, and values that do not compare, are refused too.
    if (!(w.max1 > w.min1)) return fail_print("Error : LL DIM 1 > UR DIM 1");
    if (!(w.max2 > w.min2)) return fail_print("Error : LL DIM 2 > UR DIM 2");
    // Zero is allowed: the command then writes the save file and builds no FID.
    if (in.si1 < 0 || in.si2 < 0) return fail_print("error : size must be =>0");
    // The product is taken in 64 bits, since two sizes of 65536 would already overflow 32 bits.
    if ((int64_t)in.si1 * in.si2 > dc_mem_max()) return fail_print("error : size too big");
    // Both axes are complex: an odd size has no room for the last pair.
    if (in.si1 % 2 != 0 || in.si2 % 2 != 0) return fail_print("error : size must be even");
    if (!(factor > 0)) return fail_print("error : factor must be >0");

    int records = 0;
    if (read_shift_file(k.shift_file, w, in.atoms, records) != ST_OK) return ST_ERROR;
    FilePtr corma = open_file(k.corma_file, "r");
    if (!corma) return fail_open(k.corma_file);
    NewFile out;
    // Created after the shift file has been read and the listing opened, so an error in either of
    // those leaves no save file behind.
    if (!out.create(k.save_file)) return fail_open(k.save_file);
    std::FILE* save = out.fp();
    int32_t mhz = 0;
    const std::string header = noe_save_header() + "\n";
    // The heading must go out before the peaks, which read_corma_file writes as it finds them; if
    // it cannot be written, the listing is not read.
    int st = std::fputs(header.c_str(), save) >= 0 ? read_corma_file(corma.get(), k.corma_file, save, k.save_file, factor, in, mhz)
                                                   : fail_print("error in writing " + k.save_file);
    // A listing left half written would only stand in the way of the next run.
    if (st == ST_OK && !out.keep()) st = fail_print("error in writing " + k.save_file);
    if (st != ST_OK) return st;
    term_line(ListRecord().text("Number of atoms                    :").i(records).str());
    term_line(ListRecord().text("Number of atoms in spectral window :").i((long long)in.atoms.size()).str());
    term_line(ListRecord().text("Number of peaks in file            :").i((long long)in.peaks.size()).str());

    const float f = (float)mhz;
    // PPM times MHz gives Hz: 8.2 at 500 becomes 4100. This waits until the save file is done,
    // because its lines are made from the shifts in PPM.
    for (NoeAtom& a : in.atoms) a.shift *= f;
    in.window = {w.min1 * f, w.min2 * f, w.max1 * f, w.max2 * f};
    return ST_OK;
}

int cmd_simunoe()
{
    SpectralParams& s = g_spec;
    if (s.dim != 2) return interp_fail("command available on 2D data only");
    NoeInput in;
    float factor = 1.0f;
    if (simu_noe_read_input(in, factor) != ST_OK) return ST_ERROR;
    // The listing and the counts are finished at this point, and the current data set is left
    // untouched.
    if (in.si1 == 0 || in.si2 == 0) return ST_OK;

    const int64_t total = (int64_t)in.si1 * in.si2;
    int32_t refused = 0;
    // Asked before anything is written to the 2D area; a refusal keeps the current data.
    area_check_new_size(total, refused);
    if (refused) return ST_ERROR;
    float* m = area_2d();
    float sw1 = s.specw_1_2d, sw2 = s.specw_2_2d;
    // The widths are handed over as variables and stored afterwards, so whatever values the call
    // leaves in them become those of the data set.
    simu_noe_fid_2d(m, in.si1, in.si2, in.atoms, in.peaks, in.window, sw1, sw2);
    // Mode 1 is the amplitude modulation of SIMU, in line with the type 3 set below, where both
    // axes are complex.
    simu_alternate_2d(m, in.si1, in.si2, 1);
    s.specw_1_2d = sw1;
    s.specw_2_2d = sw2;
    // The lower window limits, now in Hz, become the offsets: 6 PPM at 500 MHz gives 3000.
    s.offset_1_2d = in.window.min1;
    s.offset_2_2d = in.window.min2;
    s.si1_2d = in.si1;
    s.si2_2d = in.si2;
    s.size_2d = (int32_t)total;
    s.itype_2d = 3;
    g_interp.data_loaded = 1;
    dc_data_changed();
    return ST_OK;
}

// ---- CHEMS -----------------------------------------------------------------

struct ChemsKept {
    std::string file;
    // Defaults for the very first record; each later one starts from the previous answers.
    ShiftRecord rec{"HN", "GLY", "", 1, 0.0f, 5.0f};
};
ChemsKept g_chems_kept;

int fail_write(const std::string& name) { return fail_print("error in writing " + name); }

bool put_line(std::FILE* f, const std::string& s) { return std::fputs((s + "\n").c_str(), f) >= 0; }

// The file with the new record inserted before the first record of the same
// residue number, else after the last one. The lines go through an
// anonymous scratch file, then into a new file that replaces the old one
// only once it is complete.
int chems_insert(const std::string& name, const ShiftRecord& rec)
{
    FilePtr in(nullptr, std::fclose);
    // A file that does not exist is not an error: in stays empty and a new file is made. Any other
    // reason for a failed open stops here, so an existing file that cannot be read is not
    // replaced.
    if (std::FILE* f = std::fopen(name.c_str(), "r")) {
        in.reset(f);
    } else if (errno != ENOENT) {
        return fail_open(name);
    }
    FilePtr scratch(std::tmpfile(), std::fclose);
    if (!scratch) return fail_print("Error in opening a scratch file");
    const std::string new_line = noe_format_shift_record(rec);
    // The standard heading is written in all cases; the first line of an existing file is read
    // below and dropped in its favour.
    bool ok = put_line(scratch.get(), NOE_SHIFT_HEADER), placed = false;
    if (in) {
        std::string line;
        int st = text_read_line(in.get(), line, NOE_SHIFT_LINE);
        // The first test of st covers the heading read, so an empty file skips the loop and counts
        // as normal end of file.
        while (st == 0 && (st = text_read_line(in.get(), line, NOE_SHIFT_LINE)) == 0) {
            ShiftRecord r;
            const bool blank = is_blank(line);
            // A single line that does not parse abandons the insertion, with the old file still as
            // it was.
            if (!blank && !noe_parse_shift_record(line, r)) return fail_file(name);
            // With residues 3, 5, 5, 8, a new record for 5 goes before the first 5, and one for 6
            // finds no match and goes to the end. Residue numbers are not sorted.
            if (!placed && !blank && r.number == rec.number) {
                ok = ok && put_line(scratch.get(), new_line);
                placed = true;
            }
            ok = ok && put_line(scratch.get(), trim_right(line));
        }
        if (st != TEXT_EOF) return fail_file(name);
    }
    if (!placed) ok = ok && put_line(scratch.get(), new_line);
    if (!ok || std::fflush(scratch.get()) != 0) return fail_write(name);

    // Switching a stream from writing to reading needs a reposition, and the copy has to start
    // from the heading.
    std::rewind(scratch.get());
    ReplaceFile out;
    if (!out.open(name)) return fail_open(name);
    std::string line;
    int st;
    while ((st = text_read_line(scratch.get(), line, NOE_SHIFT_LINE)) == 0) {
        // Lines are padded to the fixed record width, so that short ones also fill their columns.
        const std::string wide = text_pad(line, NOE_SHIFT_LINE) + "\n";
        if (!out.write(wide.data(), wide.size())) return fail_write(name);
    }
    // The replacement is committed once the scratch file has been read through to its end; a read
    // error leaves the old file in place.
    if (st != TEXT_EOF || !out.commit()) return fail_write(name);
    return ST_OK;
}

// One record's answers; the kept answers are the defaults.
bool chems_read_record(ShiftRecord& r)
{
    std::string atom = trim_right(r.atom), residue = trim_right(r.residue);
    int number = r.number;
    if (!ask_text("atom", atom) || !ask_text("residu", residue) || !ask_int("number of the residu", number))
        return false;
    // Names are cut to their column widths, four characters for the atom and three for the
    // residue: ALAN becomes ALA.
    r.atom = atom.substr(0, 4);
    r.residue = residue.substr(0, 3);
    r.number = number;
    // The text form has to follow the number whenever it changes, in the same width of 3 as the
    // later check.
    r.number_text = fmt_i(number, 3);
    return ask_real("Chemical shift", r.shift) && ask_real("Width", r.width);
}

int simu_chemical_shift_list()
{
    ChemsKept& k = g_chems_kept;
    if (!ask_text("File name", k.file)) return fail_reading();
    for (;;) {
        // Answers that only the end of the input gave are no record.
        const bool ended = g_input.stdin_ended;
        if (!chems_read_record(k.rec) || (!ended && g_input.stdin_ended)) return fail_reading();
        // A value wider than its columns would be written as asterisks
        // and make the file unreadable.
        const std::string numbers = fmt_i(k.rec.number, 3) + fmt_f(k.rec.shift, 6, 2) + fmt_f(k.rec.width, 6, 1);
        // A residue number of 1000 does not fit in three columns, nor a shift of -100.25 in six.
        if (numbers.find('*') != std::string::npos)
            return fail_print("error : value too wide for the file");
        // Each record rewrites the file completely, so the records entered earlier remain if a
        // later one fails.
        if (chems_insert(k.file, k.rec) != ST_OK) return ST_ERROR;
        std::string more = "y";
        param_push_prompt(" Another data ?(y/n)");
        if (param_get_string(more) != ST_OK) return fail_reading();
        more = upper(trim(more));
        // Anything but N or NO goes on, an empty reply included, since "y" is the default. When no
        // more input can be asked for, the loop ends as a success.
        if (more == "N" || more == "NO" || !input_may_ask_again()) return ST_OK;
    }
}

int cmd_chems() { return simu_chemical_shift_list(); }

const CommandRow kRows[] = {
    {"SIMUNOE", cmd_simunoe},
    {"CHEMS", cmd_chems},
};

} // namespace

std::span<const CommandRow> simu_noe_commands() { return kRows; }
