// Line fitting: Lorentz and Gauss lines, the 1D and 2D models built from
// them, the Levenberg-Marquardt fitter, and the packing of the peak tables
// into the parameter vector.
#pragma once
#include <cstdint>
#include <vector>

// The parameter vector: 4 values per 1D peak (amplitude, position, width,
// line shape); 6 per 2D peak (amplitude, F2 position, F2 width, F1
// position, F1 width, shape) then the row length N of the 2D abscissa.
// Sized for the largest packing either table allows.
struct FitVector {
    std::vector<float> a;
    int32_t ma = 0;
};
extern FitVector g_fit;
int32_t fit_vector_size();

// Packing. A count over the limit (FIT_MAX in 1D, FIT2D_PEAK_MAX in 2D) is
// cut to it with a message; an empty one fails ("Peak-Table empty !").
int fit_table_to_params_1d(int32_t& count);
int fit_table_to_params_2d(int32_t& count, int32_t n_row);
void fit_params_to_table_1d(int32_t count, int verbose);
void fit_params_to_table_2d(int32_t count, int verbose);

// One line of amplitude a0, position x0 and width w (full width at half
// height) at x, and its derivatives by (a0, x0, w).
float fit_gauss(float a0, float x0, float w, double x);
float fit_lorentz(float a0, float x0, float w, double x);
void fit_gauss_derivatives(float a0, float x0, float w, double x, float d[3]);
void fit_lorentz_derivatives(float a0, float x0, float w, double x, float d[3]);

// The models: called once per point. The 1D model takes every width's
// absolute value in place; a shape other than 1 or 2 is reported, set to 1
// and ends the sum.
using FitModel = float (*)(int32_t ma, float* a, double x);
using FitDerivatives = void (*)(int32_t ma, float* a, double x, float* dyda);
float fit_model_1d(int32_t ma, float* a, double x);
void fit_model_derivatives_1d(int32_t ma, float* a, double x, float* dyda);
float fit_model_2d(int32_t ma, float* a, double x);
void fit_model_derivatives_2d(int32_t ma, float* a, double x, float* dyda);

struct FitProblem {
    const double* x = nullptr;   // abscissae (2D: N*row + column, exact)
    const float* y = nullptr;
    const float* weight = nullptr;   // by fit order
    int32_t npts = 0;
    float noise = 1;
    float tolerance = 0;
    int32_t iter = 0;
    FitModel model = nullptr;
    FitDerivatives derivatives = nullptr;
    int verbose = 0, debug = 0;
};

// Fits the parameters lista[0..mfit-1] (1-based indices into a) of a[0..ma-1].
// lista must have room for ma entries: it is completed with the others.
// Returns ST_OK with the final chi-square, or ST_ERROR (message printed).
int fit_levenberg_marquardt(const FitProblem& p, float* a, int32_t ma, int32_t* lista, int32_t mfit, float& chi2);
