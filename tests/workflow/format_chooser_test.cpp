/*
 * Checks the option list parser, the fixed FormatCatalogue of format groups, the list geometry
 * functions, and TFormatChooser. The chooser is a drop-down of group header rows, each followed by
 * its format rows when expanded. Filling reads the collapsed groups and the chosen format from
 * AppSettings. A press on a header's glyph, a double click or ToggleGroup expands or collapses a
 * group, and the selection follows its row. A choice is reported through OnChoose; the main window
 * variant also writes it to the settings file at once, while the settings dialog variant leaves
 * the file untouched until SaveGroupStates stores the group states.
 */
#include "workflow/format_chooser.h"

#include <gtest/gtest.h>

#include "support/temp_environment.h"
#include "workflow/option_list.h"

namespace korvex::workflow {
namespace {

// No trimming: blanks stay in each entry, a trailing comma gives a last empty entry, an empty text
// gives no entries at all, and "," gives two.
TEST(ParseOptionListTest, SplitsAtEveryCommaAndKeepsEmptyEntries) {
  using List = std::vector<std::string>;
  struct Case {
    const char* text;
    List entries;
  };
  const Case cases[] = {
      {"as source,,320x240,", {"as source", "", "320x240", ""}},
      {"as source,320x240,640x480", {"as source", "320x240", "640x480"}},
      {"null", {"null"}},
      {"", {}},
      {",", {"", ""}},
      {" 25% , 50%", {" 25% ", " 50%"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseOptionList(c.text), c.entries) << c.text;
}

TEST(FormatCatalogueTest, HoldsItsFormatsUnderTheirCodes) {
  FormatCatalogue catalogue;
  ASSERT_EQ(catalogue.GroupCount(), 4);
  EXPECT_EQ(catalogue.GroupName(0), "Quick Time Video - MOV");
  EXPECT_EQ(catalogue.GroupName(1), "General Video formates");
  EXPECT_EQ(catalogue.GroupName(2), "General Audio formates");
  EXPECT_EQ(catalogue.GroupName(3), "Web and Device Video formats");
  // Group g holds codes from g * 100 upward, except group 0, which holds only code 0.
  EXPECT_EQ(catalogue.FormatCodes(0), std::vector<int32_t>{0});
  EXPECT_EQ(catalogue.FormatCodes(1),
            (std::vector<int32_t>{100, 101, 102, 103, 104, 105, 106, 107, 108, 109}));
  EXPECT_EQ(catalogue.FormatCodes(2),
            (std::vector<int32_t>{200, 201, 202, 203, 204, 205, 206, 207, 208}));
  EXPECT_EQ(catalogue.FormatCodes(3), (std::vector<int32_t>{300, 301, 302, 303}));
  EXPECT_EQ(catalogue.NameOfCode(108), "DV - NTSC -Digital Video Format (*.dv)");
  EXPECT_EQ(catalogue.NameOfCode(203), "WMA - Windows Meida Audio (*.wma)");
  EXPECT_EQ(catalogue.NameOfCode(208), "FLAC Lossless Audio (*.flac)");
  EXPECT_EQ(catalogue.NameOfCode(300), "H.265/HEVC Video (*.mp4)");
  EXPECT_EQ(catalogue.NameOfCode(303), "Animated GIF (*.gif)");
  // Codes in the gaps after each group's range, and negative codes, have no name.
  for (int32_t missing : {1, 110, 209, 251, 304, 5099, -1}) {
    EXPECT_EQ(catalogue.NameOfCode(missing), std::nullopt) << missing;
  }
  EXPECT_EQ(catalogue.GroupName(51), "");
  EXPECT_EQ(catalogue.FormatName(0, 51), "");
}

TEST(ChooserGeometryTest, HeightsAndPositionsOfBothVariants) {
  // In the main window, the list is 20 pixels per row plus 20: 3 rows give 80, 14 give 300 and 21
  // give 440, while 22 rows give 422. The dialog gives 247 for 14 rows.
  EXPECT_EQ(ChooserListHeight(ChooserVariant::kSettingsDialog, 14), 247);
  EXPECT_EQ(ChooserListHeight(ChooserVariant::kSettingsDialog, 3), 80);
  EXPECT_EQ(ChooserListHeight(ChooserVariant::kMainWindow, 3), 80);
  EXPECT_EQ(ChooserListHeight(ChooserVariant::kMainWindow, 22), 422);
  EXPECT_EQ(ChooserListHeight(ChooserVariant::kMainWindow, 21), 440);
  EXPECT_EQ(ChooserListHeight(ChooserVariant::kMainWindow, 14), 300);
  // In the main window, the list ends at the field's top, 500 - 300 = 200; in the dialog, with the
  // field at 40 to 61, it starts at 60.
  EXPECT_EQ(ChooserListTop(ChooserVariant::kMainWindow, 300, 500, 521), 200);
  EXPECT_EQ(ChooserListTop(ChooserVariant::kSettingsDialog, 247, 40, 61), 60);
}

class FormatChooserTest : public testing::TempEnvironment {
 protected:
  std::string IniPath() const { return AppData() + "/korvexavimovconverter.ini"; }

  // Header rows carry their group number as Code, so group numbers and format codes mix in the
  // result.
  static std::vector<int32_t> Codes(const TFormatChooser& chooser) {
    std::vector<int32_t> codes;
    for (const ChooserRow& row : chooser.Rows()) codes.push_back(row.info.Code);
    return codes;
  }
  // Gives the first row whose text matches exactly, or records a failure and gives 0.
  static size_t RowOf(const TFormatChooser& chooser, const std::string& text) {
    for (size_t i = 0; i < chooser.Rows().size(); ++i) {
      if (chooser.Rows()[i].text == text) return i;
    }
    ADD_FAILURE() << "no row " << text;
    return 0;
  }
};

TEST_F(FormatChooserTest, WithoutStoredStatesAllGroupsAreCollapsed) {
  AppSettings settings(IniPath());
  TFormatChooser chooser(ChooserVariant::kMainWindow, settings);
  chooser.FillFormatChooser();
  ASSERT_EQ(chooser.Rows().size(), 4u);
  for (int32_t group = 0; group < 4; ++group) {
    // Four header rows, each carrying its group number as Code.
    EXPECT_EQ(chooser.Rows()[group].info, (TItemInfo{false, true, true, group}));
  }
  EXPECT_EQ(chooser.FieldText(), "Apple iPod Video MPEG-4 Movie (*.mp4)");
  EXPECT_EQ(chooser.Selected(), std::nullopt) << "the default name matches no row";
  EXPECT_FALSE(chooser.ListVisible());
}

TEST_F(FormatChooserTest, ExpandingAndCollapsingInsertsAndRemovesExactlyTheGroupsRows) {
  AppSettings settings(IniPath());
  settings.SetGroupCollapsed(2, false);
  TFormatChooser chooser(ChooserVariant::kMainWindow, settings);
  chooser.FillFormatChooser();
  EXPECT_EQ(Codes(chooser),
            (std::vector<int32_t>{0, 1, 2, 200, 201, 202, 203, 204, 205, 206, 207, 208, 3}));

  // x = 5 falls on the expand glyph of header row 1, so the press inserts the group's ten video
  // rows after it.
  chooser.PressRow(1, 5);  // the glyph of "General Video formates"
  EXPECT_EQ(Codes(chooser),
            (std::vector<int32_t>{0, 1,   100, 101, 102, 103, 104, 105, 106, 107, 108, 109,
                                  2, 200, 201, 202, 203, 204, 205, 206, 207, 208, 3}));
  EXPECT_FALSE(chooser.Rows()[1].info.Collapsed);
  EXPECT_EQ(chooser.Rows()[2].text, "MPEG-1 Video (*.mpg)");
  EXPECT_TRUE(chooser.Rows()[2].info.IsFormat);

  chooser.DoubleClickRow(1);
  EXPECT_EQ(Codes(chooser),
            (std::vector<int32_t>{0, 1, 2, 200, 201, 202, 203, 204, 205, 206, 207, 208, 3}));
  EXPECT_TRUE(chooser.Rows()[1].info.Collapsed);

  chooser.PressRow(1, 20);  // right of the glyph: a header is not toggled by a press
  EXPECT_TRUE(chooser.Rows()[1].info.Collapsed);
  // Row 3 now holds format 200, not a header, so nothing changes: the 4 headers and 9 audio rows
  // stay.
  chooser.ToggleGroup(3);  // a format row ignores the toggle
  EXPECT_EQ(chooser.Rows().size(), 13u);
}

TEST_F(FormatChooserTest, SelectionFollowsItsRowWhenGroupsChange) {
  AppSettings settings(IniPath());
  // The stored name differs from the catalogue's in blanks and letter case but still selects row
  // 9: three headers, then codes 200 to 205, then 206.
  settings.SetChosenFormat("  ac-3 audio codec (*.AC3) ", 206);
  settings.SetGroupCollapsed(2, false);
  TFormatChooser chooser(ChooserVariant::kMainWindow, settings);
  chooser.FillFormatChooser();
  ASSERT_EQ(chooser.Selected(), 9u) << "trimmed, any letter case";
  chooser.ToggleGroup(0);
  // Expanding group 0 inserts one row above, which moves the selection to 10 and the audio header
  // to row 3.
  EXPECT_EQ(chooser.Selected(), 10u);
  chooser.ToggleGroup(2 + 1);  // collapse the audio group: the selected row goes away
  EXPECT_EQ(chooser.Selected(), std::nullopt);
}

TEST_F(FormatChooserTest, MainWindowWritesTheChoiceAtOnce) {
  AppSettings settings(IniPath());
  settings.SetGroupCollapsed(2, false);
  TFormatChooser chooser(ChooserVariant::kMainWindow, settings);
  std::vector<int32_t> reported;
  chooser.OnChoose = [&](const std::string&, int32_t code) { reported.push_back(code); };
  chooser.FillFormatChooser();
  chooser.ClickDropButton();
  ASSERT_TRUE(chooser.ListVisible());
  chooser.PressRow(RowOf(chooser, "AC-3 Audio Codec (*.ac3)"), 100);
  // A press on a format row chooses it, hides the list and puts its name in the field.
  EXPECT_FALSE(chooser.ListVisible());
  EXPECT_EQ(chooser.FieldText(), "AC-3 Audio Codec (*.ac3)");
  EXPECT_EQ(reported, std::vector<int32_t>{206});
  // A fresh AppSettings on the same file sees the choice, so it was written to the file.
  AppSettings reader(IniPath());
  EXPECT_EQ(reader.FormatCode(), 206);
  EXPECT_EQ(reader.FormatName(), "AC-3 Audio Codec (*.ac3)");
}

TEST_F(FormatChooserTest, DialogHoldsTheChoiceWithoutWriting) {
  AppSettings settings(IniPath());
  settings.SetGroupCollapsed(1, false);
  const std::string before = ReadFile(IniPath());
  TFormatChooser chooser(ChooserVariant::kSettingsDialog, settings);
  std::string chosen_name;
  int32_t chosen_code = -1;
  chooser.OnChoose = [&](const std::string& name, int32_t code) {
    chosen_name = name;
    chosen_code = code;
  };
  chooser.FillFormatChooser();
  // The dialog's field starts from its own default name, not the main window's.
  EXPECT_EQ(chooser.FieldText(), "iPod Video MPEG-4");
  chooser.ClickField();
  chooser.PressRow(RowOf(chooser, "Xvid Video (*.avi)"), 0);
  EXPECT_EQ(chosen_name, "Xvid Video (*.avi)");
  EXPECT_EQ(chosen_code, 107);
  EXPECT_EQ(chooser.FieldText(), "Xvid Video (*.avi)");
  // The settings file is unchanged byte for byte.
  EXPECT_EQ(ReadFile(IniPath()), before);

  // SaveGroupStates then writes the group states: group 1 expanded, groups 0 and 2 collapsed.
  chooser.SaveGroupStates();
  AppSettings reader(IniPath());
  EXPECT_TRUE(reader.GroupCollapsed(0));
  EXPECT_FALSE(reader.GroupCollapsed(1));
  EXPECT_TRUE(reader.GroupCollapsed(2));
}

TEST_F(FormatChooserTest, OpeningAndClosingTheList) {
  AppSettings settings(IniPath());
  settings.SetGroupCollapsed(0, false);
  TFormatChooser chooser(ChooserVariant::kMainWindow, settings);
  std::vector<size_t> pointer_moves;
  chooser.OnMovePointerToRow = [&](size_t row) { pointer_moves.push_back(row); };
  chooser.SetFieldEdges(500, 521);
  chooser.FillFormatChooser();

  // Another window changed the choice: opening reads it again; the drop button shows it.
  settings.SetChosenFormat("MOV - Quick Time Video (*.mov)", 0);
  chooser.ClickField();
  EXPECT_TRUE(chooser.ListVisible());
  // Opening from the field rereads the stored choice and selects its row 1. It leaves the field
  // text as it was and asks once for the pointer to move to that row.
  EXPECT_EQ(chooser.Selected(), 1u);
  EXPECT_EQ(chooser.FieldText(), "Apple iPod Video MPEG-4 Movie (*.mp4)");
  EXPECT_EQ(pointer_moves, std::vector<size_t>{1});
  // Five rows, the four headers and format 0, give 120, and the list ends at the field's top: 500
  // - 120 = 380.
  EXPECT_EQ(chooser.ListHeight(), 120);
  EXPECT_EQ(chooser.ListTop(), 380);
  chooser.ClickField();
  EXPECT_FALSE(chooser.ListVisible());

  chooser.ClickDropButton();
  // The drop button updates the field to the stored choice.
  EXPECT_EQ(chooser.FieldText(), "MOV - Quick Time Video (*.mov)");
  chooser.HoverRow(3);
  EXPECT_EQ(chooser.Selected(), 3u);
  // x = 2 is on the glyph of header row 2, the video group; fifteen rows give a height of 320 and
  // a top of 500 - 320 = 180.
  chooser.PressRow(2, 2);  // expand the video group: the geometry follows
  EXPECT_EQ(chooser.ListHeight(), 320);
  EXPECT_EQ(chooser.ListTop(), 180);
  chooser.HideList();
  EXPECT_FALSE(chooser.ListVisible());

  // A double click opens with the geometry as it was.
  chooser.SetFieldEdges(0, 21);
  chooser.DoubleClickField();
  EXPECT_TRUE(chooser.ListVisible());
  // The field has moved to 0, yet the top stays 180 and no pointer move is asked for.
  EXPECT_EQ(chooser.ListTop(), 180);
  EXPECT_EQ(pointer_moves.size(), 1u);
}

TEST_F(FormatChooserTest, RefillStartsFromTheSavedStates) {
  AppSettings settings(IniPath());
  TFormatChooser chooser(ChooserVariant::kMainWindow, settings);
  chooser.FillFormatChooser();
  chooser.ToggleGroup(0);
  // Filling again rereads the stored states, so the expansion just made is lost.
  chooser.FillFormatChooser();
  EXPECT_EQ(chooser.Rows().size(), 4u) << "unsaved states are dropped";
  chooser.ToggleGroup(0);
  chooser.SaveGroupStates();
  chooser.FillFormatChooser();
  // After saving, group 0 stays expanded across a fill: header 0, format 0, then three headers.
  EXPECT_EQ(Codes(chooser), (std::vector<int32_t>{0, 0, 1, 2, 3}));
}

}  // namespace
}  // namespace korvex::workflow
