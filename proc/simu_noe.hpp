// NOE simulation from a chemical-shift file and a cross-relaxation listing:
// the fixed-column records of both files, the save-file lines, and the 2D
// hypercomplex FID built from the selected cross peaks. Pure code; the
// dialogues and the files live in the commands.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Fixed capacities of the working lists.
constexpr int32_t NOE_ATOM_MAX = 2000;
constexpr int32_t NOE_RECORD_MAX = 20000;
constexpr int32_t NOE_PEAK_MAX = 20000;

// The header line every chemical-shift file starts with.
constexpr const char* NOE_SHIFT_HEADER = "    ATOME          DEP.C     L";
// Written lines of a chemical-shift file are this wide, blank-padded.
constexpr size_t NOE_SHIFT_LINE = 256;

// One record of a chemical-shift file: atom (4), residue name (3), residue
// number (3 columns), shift in ppm, line width.
struct ShiftRecord {
    std::string atom;
    std::string residue;
    std::string number_text;   // columns 10-12 as they stand
    int32_t number = 0;
    float shift = 0;
    float width = 0;
};
// False when a field holds no number of its kind.
bool noe_parse_shift_record(std::string_view line, ShiftRecord& r);
// The record written in its columns (not padded to the line width).
std::string noe_format_shift_record(const ShiftRecord& r);
// The 7-character name an atom is known by in the relaxation listing: the
// atom name and the residue-number text.
std::string noe_atom_key(const ShiftRecord& r);

// One record of the relaxation listing: two atom names and the intensity.
struct CormaRecord {
    std::string first, second;
    float value = 0;       // read, not used
    float intensity = 0;
};
bool noe_parse_corma_record(std::string_view line, CormaRecord& r);
// The spectrometer frequency (MHz) in columns 33-35 of the fourth line.
bool noe_parse_corma_frequency(std::string_view line, int32_t& mhz);

// An atom kept because its shift lies in one of the two windows.
struct NoeAtom {
    std::string name;   // 7 characters
    float shift = 0;    // ppm while reading, Hz once converted
    float width = 0;
    bool in1 = false, in2 = false;
};
// A cross peak: F1 atom, F2 atom (indices into the atom list), intensity.
struct NoePeak {
    int32_t f1 = 0, f2 = 0;
    float intensity = 0;
};
// The window limits along F1 (dim 1) and F2 (dim 2).
struct NoeWindow {
    float min1 = 0, min2 = 0, max1 = 0, max2 = 0;
};

// The save-file header and the line of one peak.
std::string noe_save_header();
std::string noe_save_line(const NoeAtom& f1, const NoeAtom& f2, float intensity);

// Builds si1 x si2 hypercomplex words (shifts, widths and window in Hz):
// every peak gives a damped 2D cosine/sine product, then the first two rows
// and the first pair of words of every row are halved. sw1 and sw2 become
// the window widths. false when interrupted (the data partly built).
bool simu_noe_fid_2d(float* data, int32_t si1, int32_t si2, const std::vector<NoeAtom>& atoms,
                     const std::vector<NoePeak>& peaks, const NoeWindow& window, float& sw1, float& sw2);
