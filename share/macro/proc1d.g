; proc1d.g : processes a 1D FID into a spectrum, a worked example.
; Usage:  proc1d.g fid_file      (the FID in the V format, as READV reads it)
; Leaves the phased, referenced spectrum (complex, so that PH can still
; touch up the phase) in the 1D area and writes it to spectrum.h (WRITEH
; never overwrites: remove an old spectrum.h first).
; The values below fit the 600 MHz proton FID of the test fixtures (in
; CD3OD); they come from its parameter file, each named below after its
; entry there. Change them for your own data.
SET fid = $_
DIM 1
; The FID: 32768 complex points, real and imaginary words interleaved,
; 65536 words: it fills half the 1D area of orvu-16M. A smaller profile
; lets the read run on past its 1D area (the lines "This overflows ...")
; and then refuses PH and BCORR 3 on the spectrum.
READV $fid
ITYPE 1
; Spectral width (sw, Hz) and spectrometer frequency (sfrq, MHz). ppm
; count from the frequency of 0 ppm, so the nucleus frequency is the
; reference frequency (reffrq, MHz).
SPECW 12019.2307692
FREQ 599.8311617 599.826355825
; The offset is the frequency of the right-most point, from 0 ppm. The
; reference line lies rfl Hz from the right edge and is rfp Hz from
; 0 ppm, so the right edge is at rfp - rfl Hz (about -2.007 ppm).
OFFSET (37.1892340354 - 1240.92934512)
; FT puts the zero frequency on the first point, the two halves of the
; spectrum swapped: negating every second point (REVF) moves the carrier
; to the middle. This spectrometer's signal turns the opposite way to
; FT's exponent, which would mirror the spectrum (high ppm on the right):
; the complex conjugate (INVF) turns it back, so that ppm decrease from
; left to right, as the offset above expects.
INVF
REVF
; Exponential line broadening of 1 Hz, then the Fourier transform.
EM 1
FT
; Zero-order phase. The sum of the spectrum is N times the first FID
; point, so the angle that makes that point real and positive gives the
; largest integral of the real part. After INVF the first point,
; (-272291, -780664), lies at -109.2 degrees: turn it by +109.2. The big
; lines then stand as positive absorption lines.
PHASE 109.2 0
WRITEH spectrum.h
PRINT "Spectrum written to spectrum.h"
