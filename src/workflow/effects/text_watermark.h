// Text watermarks, rasterised by Qt's font engine. Safe on any thread once a QGuiApplication
// exists: the text is drawn into an image, never onto a window.
#pragma once

#include <string>

#include "engine/bitmap/bitmap24.h"
#include "workflow/watermark_entry.h"

// Declared only: including Qt here would bring its keyword macros (signals, slots) into
// every file that draws text marks.
class QImage;

namespace korvex::workflow {

// Draws mark.WmText in mark.WmFont into the box (TextLeft, TextTop, TextWidth, TextHeight),
// starting at its top-left corner and cut off at its edges, and blends the box into the frame
// with TextAlpha. With OpaqueBack the whole box is BackColor behind the letters; without it
// only the letters change the frame. Font sizes are points at 96 dots per inch of the frame.
void DrawTextWatermark(engine::Bitmap24& frame, const TWmRec& mark);

// The watermark's box as DrawTextWatermark draws it, before the blend: TextWidth x TextHeight,
// filled with BackColor when OpaqueBack is set, otherwise transparent around the letters
// (anti-aliased edges partly so). The watermark editor shows this picture, so that a mark
// looks there as it will in the output.
QImage TextWatermarkLayer(const TWmRec& mark);

struct TextBoxSize {
  int Width = 0;
  int Height = 0;
};

// The box that holds `text` in `font` when drawn as DrawTextWatermark draws it.
TextBoxSize MeasureWatermarkText(const TWmFont& font, const std::string& text);

}  // namespace korvex::workflow
