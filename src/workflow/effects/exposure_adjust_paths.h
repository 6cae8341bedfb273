// The ways AdjustExposure runs, one per instruction set, behind the dispatch in
// exposure_adjust.cpp; tests hold each against the scalar one. All give the same pixels bit for
// bit.
#pragma once

#include "engine/bitmap/bitmap24.h"
#include "workflow/effects/byte_curve.h"
#include "workflow/effects/pixel_rows.h"

namespace korvex::workflow {

// The exposure curve, built once per frame: each channel value i becomes entry i.
ByteCurve ExposureCurve(int exposure);

// With the fastest path the processor has.
void AdjustExposureRows(const PixelRows& rows, const ByteCurve& curve);

// Each maps every channel of the rows through `curve`, in place. The scalar path keeps the
// row padding as it is; the vector paths treat the rows as one run of bytes and map the
// padding between them too (0 stays 0 on every exposure curve).
void AdjustExposureRowsScalar(const PixelRows& rows, const ByteCurve& curve);
// Only where CpuHasAvx2().
void AdjustExposureRowsAvx2(const PixelRows& rows, const ByteCurve& curve);
// Only where CpuHasAvx512Vbmi().
void AdjustExposureRowsAvx512Vbmi(const PixelRows& rows, const ByteCurve& curve);

// The same over a whole frame.
inline void AdjustExposureScalar(engine::Bitmap24& frame, const ByteCurve& curve) {
  AdjustExposureRowsScalar(RowsOf(frame), curve);
}
inline void AdjustExposureAvx2(engine::Bitmap24& frame, const ByteCurve& curve) {
  AdjustExposureRowsAvx2(RowsOf(frame), curve);
}
inline void AdjustExposureAvx512Vbmi(engine::Bitmap24& frame, const ByteCurve& curve) {
  AdjustExposureRowsAvx512Vbmi(RowsOf(frame), curve);
}

}  // namespace korvex::workflow
