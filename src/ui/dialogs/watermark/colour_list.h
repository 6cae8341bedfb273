// The colour lists of the watermark editor: the standard colour names in their usual order,
// each entry showing a swatch, its data the colour as 0x00BBGGRR.
#pragma once

#include <cstdint>

class QComboBox;

namespace korvex::ui {

inline constexpr uint32_t kColourBlue = 0xFF0000;
inline constexpr uint32_t kColourGreen = 0x008000;

void FillColourList(QComboBox& list);
// Chooses the entry of `bgr`, adding an entry named by its value when the list has none.
void ChooseColour(QComboBox& list, uint32_t bgr);
// The chosen colour, black when nothing is chosen.
uint32_t ChosenColour(const QComboBox& list);

}  // namespace korvex::ui
