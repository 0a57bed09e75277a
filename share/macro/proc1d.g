; proc1d.g : processes a 1D FID into a spectrum, a worked example.
; Usage:  proc1d.g fid_file      (the FID in the V format, as READV reads it)
; Writes the phased spectrum to spectrum.h (WRITEH never overwrites:
; remove an old spectrum.h first).
; The values below fit the 600 MHz proton FID of the test fixtures; change
; them for your own data.
SET fid = $_
DIM 1
; The FID: 32768 complex points, real and imaginary words interleaved.
; It runs on past the 1D area of the default build, which the lines
; "This overflows ..." report; inside a macro the read goes on.
READV $fid
ITYPE 1
; Spectral width (Hz) and spectrometer frequency (MHz) of the acquisition.
SPECW 12019.2307692
FREQ 599.8311617 599.8311617
; Exponential line broadening of 1 Hz, then the Fourier transform.
EM 1
FT
; Zero-order phase: the angle that makes the first FID point real and
; positive gives the largest integral of the real part.
PHASE -109.2 0
WRITEH spectrum.h
PRINT "Spectrum written to spectrum.h"
