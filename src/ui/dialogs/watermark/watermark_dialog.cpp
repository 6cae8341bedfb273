/*
 * Edits the watermarks of the job chosen in the job list over a preview of that job's source. The
 * flow runs in order: showEvent picks the job, a queued OpenShownSource opens the player, and the
 * player's file-open callback sets the frame size and builds the rows once. Each row pairs a
 * stored mark (TWmRec) with its canvas layer, in the same order as the list widget's items and the
 * canvas's drawing order, bottom first. Frames come from the player's hook and are handed to the
 * main thread, where they become the canvas background. Ok writes the rows back into the job
 * record; the layer holds each mark's place and opacity, and the row holds the rest.
 */
#include "ui/dialogs/watermark/watermark_dialog.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QShowEvent>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "controls/track_bar2.h"
#include "engine/bitmap/bitmap_error.h"
#include "platform/dialogs.h"
#include "ui/app/skin_pictures.h"
#include "ui/app/time_texts.h"
#include "ui/dialogs/watermark/colour_list.h"
#include "ui/dialogs/watermark/watermark_canvas.h"
#include "ui/dialogs/watermark/watermark_row_delegate.h"
#include "ui/media/bitmap_image.h"
#include "ui/media/dialog_player.h"
#include "ui/media/video_widget.h"
#include "ui_watermark_dialog.h"
#include "workflow/app_settings.h"
#include "workflow/effects/picture_watermark.h"
#include "workflow/effects/text_watermark.h"
#include "workflow/global_object.h"
#include "workflow/job_list.h"

namespace korvex::ui {

namespace {

using controls::TTrackBar2;
using engine::TCustomMediaPlayer;
using workflow::kPictureWatermark;
using workflow::kTextWatermark;
using workflow::TWmRec;

constexpr const char* kCaption = "Water Mark";
constexpr const char* kNewText = "Add Text";
constexpr int64_t kMicrosPerSecond = 1'000'000;
constexpr int kDefaultFontSize = 26;
constexpr int kDefaultOpacity = 125;
// The font size list holds every size from kSmallestSize to kLargestSize in order, so a size's
// index is size minus kSmallestSize.
constexpr int kSmallestSize = 7;
constexpr int kLargestSize = 70;
// After a seek, the preview bar ignores the played position for this long, so it does not jump
// back while the decoder catches up.
constexpr int kSeekHoldMs = 300;
// Page Up and Down on the bars: ten seconds, pixels or steps of opacity.
constexpr int kPageStep = 10;
const QColor kCropOutline(0, 128, 0);
constexpr int kCropPen = 2;

// Under the default rounding mode std::nearbyint rounds halves to even: 2.5 gives 2 and 3.5 gives
// 4.
int64_t RoundHalfEven(double value) { return static_cast<int64_t>(std::nearbyint(value)); }
int RoundedInt(qreal value) { return static_cast<int>(std::nearbyint(value)); }

// A picture mark as the canvas shows it: its colours with its own transparency.
QImage LayerPicture(const workflow::WatermarkPicture& picture) {
  // The stored colours take three bytes per pixel with blue first, so in[2] is red. Alpha comes
  // from the picture's own per-pixel values.
  QImage image(picture.Width(), picture.Height(), QImage::Format_ARGB32);
  for (int y = 0; y < picture.Height(); ++y) {
    const uint8_t* in = picture.Colours.Row(y);
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < picture.Width(); ++x, in += 3) {
      out[x] = qRgba(in[2], in[1], in[0], picture.AlphaAt(x, y));
    }
  }
  return image;
}

}  // namespace

// SetUpControls fills the combos before SetDefaults picks from them. Handlers are connected only
// afterwards, so choosing the defaults triggers none of them. EnableControls then disables the
// mark controls, because no rows exist yet.
TfrmWaterMark::TfrmWaterMark(QWidget* parent, workflow::JobList& jobs, platform::Dialogs& dialogs,
                             workflow::AppSettings& settings, OpenUrl open_url)
    : QDialog(parent),
      form_(std::make_unique<Ui::TfrmWaterMark>()),
      jobs_(jobs),
      dialogs_(dialogs),
      settings_(settings),
      open_url_(std::move(open_url)) {
  form_->setupUi(this);
  // The player still opens into this panel and takes its size as the screen size, but the frames
  // are shown on the canvas through the hook.
  form_->pnlPlayer->hide();
  seek_hold_.setSingleShot(true);
  seek_hold_.setInterval(kSeekHoldMs);
  // When the hold ends, ShowHookedFrame moves the preview bar with playback again.
  connect(&seek_hold_, &QTimer::timeout, this, [this] { seek_drag_ = false; });
  SetUpControls();
  SetDefaults();
  ConnectControls();
  ConnectPlayer();
  EnableControls();
}

TfrmWaterMark::~TfrmWaterMark() {
  // The hook is switched off first, so no new frames are handed over while the player stops.
  player_.SetHook(false);
  // While the dialog is whole: the player's threads may still be delivering an event to it.
  player_.Stop(true);
}

WatermarkCanvas& TfrmWaterMark::Canvas() { return *form_->ImgView; }

TTrackBar2& TfrmWaterMark::Bar(const char* name) const { return *findChild<TTrackBar2*>(name); }

// Uses the global object's site when one exists, else kWebsiteUrl, and resolves the help path
// against it.
std::string TfrmWaterMark::HelpAddress() {
  const workflow::TGlobalObject* global = workflow::GlobalObject();
  const QUrl site(QString::fromStdString(global ? global->WebsiteUrl() : workflow::kWebsiteUrl));
  return site.resolved(QUrl(kWatermarkHelpPath)).toString().toStdString();
}

void TfrmWaterMark::SetUpControls() {
  for (TTrackBar2* bar : {form_->trcTextHoriz, form_->trcTextVert, form_->trcTextTran,
                          form_->trcRange, form_->trcPreview}) {
    // All five bars share the same look and a page step of kPageStep.
    bar->SetTickInterval(0);
    bar->SetThumbSize(10);
    bar->SetTrackSize(6);
    bar->SetLargeChange(kPageStep);
  }
  form_->trcTextHoriz->SetMax(100);
  form_->trcTextVert->SetMax(100);
  form_->trcTextTran->SetMax(255);
  // The range bar has two thumbs: the lower one is the selected mark's start second and the upper
  // one its end second.
  form_->trcRange->SetSecondThumb(true);
  // Both time bars stay at 0 until PlayerFileOpen learns the duration.
  form_->trcRange->SetMax(0);
  form_->trcPreview->SetMax(0);
  form_->trcPreview->setEnabled(false);

  form_->imgbtnPlay->setIcon(SkinIcon("btn_play.png"));
  form_->imgbtnpause->setIcon(SkinIcon("btn_pause.png"));
  form_->imgbtnPlay->setEnabled(false);
  form_->imgbtnpause->setEnabled(false);

  form_->lsbox->setItemDelegate(new WatermarkRowDelegate(form_->lsbox));
  form_->lsbox->setUniformItemSizes(true);
  // The editor is a child of the list's viewport, so the item rectangles from visualItemRect place
  // it directly. The event filter lets Enter and Escape close it.
  edt1_ = new QLineEdit(form_->lsbox->viewport());
  edt1_->setObjectName("edt1");
  QFont edit_font = edt1_->font();
  edit_font.setPointSize(11);
  edt1_->setFont(edit_font);
  edt1_->hide();
  edt1_->installEventFilter(this);

  for (int size = kSmallestSize; size <= kLargestSize; ++size) {
    form_->suiFontSizeCmb->addItem(QString::number(size));
  }
  form_->suiFontCmb->addItems(QFontDatabase::families());
  FillColourList(*form_->suiColorBoxcmb);
  FillColourList(*form_->suiColorBoxbackground);
}

void TfrmWaterMark::SetDefaults() {
  // The desktop's sans-serif family, as a new mark's font names it, rather than whatever
  // family sorts first (often a symbol font).
  const QString family = QFontInfo(QFont(QString::fromStdString(TWmRec{}.WmFont.Name))).family();
  int font = form_->suiFontCmb->findText(family);
  if (font < 0) font = 0;
  form_->suiFontCmb->setCurrentIndex(font);
  // With the sizes starting at 7, size 26 is index 19.
  form_->suiFontSizeCmb->setCurrentIndex(kDefaultFontSize - kSmallestSize);
  ChooseColour(*form_->suiColorBoxcmb, kColourBlue);
  ChooseColour(*form_->suiColorBoxbackground, kColourGreen);
  // New marks take their opacity from this bar, so 125 is their starting opacity.
  form_->trcTextTran->SetPositionL(kDefaultOpacity);
  form_->edtTextTran->setText(QString::number(kDefaultOpacity));
  // rb1 is the opaque-background choice; its toggled handler copies the state into the mark's
  // OpaqueBack.
  form_->rb1->setChecked(true);
}

void TfrmWaterMark::ConnectControls() {
  connect(form_->btnAddText, &QAbstractButton::clicked, this, [this] { AddTextClick(); });
  connect(form_->btnAddImage, &QAbstractButton::clicked, this, [this] { AddImageClick(); });
  connect(form_->btnDelete, &QAbstractButton::clicked, this, [this] { DeleteClick(); });
  connect(form_->btnUp, &QAbstractButton::clicked, this, [this] { MoveRow(-1); });
  connect(form_->btnDown, &QAbstractButton::clicked, this, [this] { MoveRow(1); });
  connect(form_->btnOk, &QAbstractButton::clicked, this, [this] { OkClick(); });
  connect(form_->btnCancel, &QAbstractButton::clicked, this, [this] { reject(); });
  connect(form_->btnClose, &QAbstractButton::clicked, this, [this] { close(); });
  connect(form_->btnHelp, &QAbstractButton::clicked, this, [this] { HelpClick(); });
  connect(form_->imgbtnPlay, &QAbstractButton::clicked, this, [this] { PlayClick(); });
  connect(form_->imgbtnpause, &QAbstractButton::clicked, this, [this] { PauseClick(); });

  connect(form_->lsbox, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { SelectRow(form_->lsbox->row(item)); });
  connect(form_->lsbox, &QListWidget::currentRowChanged, this, [this](int row) {
    // SelectRow sets loading_ around its own setCurrentRow, so this handler does not re-enter it.
    // A row whose layer is already selected is also skipped.
    if (!loading_ && row >= 0 && row < static_cast<int>(rows_.size()) &&
        Canvas().Selected() != rows_[row].Layer) {
      SelectRow(row);
    }
  });
  connect(form_->lsbox, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { EditRowText(form_->lsbox->row(item)); });
  // textEdited fires only for typing, not for the setText in EditRowText. Each keystroke updates
  // the mark, the list item and the layer's picture.
  connect(edt1_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (edit_row_ < 0 || edit_row_ >= static_cast<int>(rows_.size())) return;
    rows_[edit_row_].Mark.WmText = text.toStdString();
    form_->lsbox->item(edit_row_)->setText(text);
    RenderText(edit_row_);
  });
  connect(edt1_, &QLineEdit::editingFinished, this, [this] { HideEditor(); });

  form_->trcTextHoriz->OnChange = [this](TTrackBar2*) { HorizChange(); };
  form_->trcTextVert->OnChange = [this](TTrackBar2*) { VertChange(); };
  form_->trcTextTran->OnChange = [this](TTrackBar2*) { TranChange(); };
  form_->trcRange->OnChange = [this](TTrackBar2*) { RangeChange(); };
  // The arrow buttons move one thumb by one second; the bar's OnChange then stores the period
  // through RangeChange.
  const auto step = [this](int lower, int upper) {
    TTrackBar2& bar = *form_->trcRange;
    if (lower != 0) bar.SetPositionL(bar.PositionL() + lower);
    if (upper != 0) bar.SetPositionU(bar.PositionU() + upper);
  };
  connect(form_->btnStartUp1, &QAbstractButton::clicked, this, [step] { step(1, 0); });
  connect(form_->btnStartUpStartDown, &QAbstractButton::clicked, this, [step] { step(-1, 0); });
  connect(form_->btnStartUpEndUp, &QAbstractButton::clicked, this, [step] { step(0, 1); });
  connect(form_->btnStartUpEndDown, &QAbstractButton::clicked, this, [step] { step(0, -1); });

  // In an exclusive pair this fires for rb1 on either choice. The background colour box is enabled
  // only for an opaque background with a mark selected.
  connect(form_->rb1, &QRadioButton::toggled, this, [this](bool on) {
    form_->suiColorBoxbackground->setEnabled(on && Canvas().Selected() != nullptr);
    const int row = SelectedRow();
    if (loading_ || row < 0 || rows_[row].Mark.WmKind != kTextWatermark) return;
    rows_[row].Mark.OpaqueBack = on;
    RenderText(row);
  });
  // Every font or colour change rebuilds the selected text mark from the whole control state
  // through TextMarkOf.
  const auto rerender = [this] {
    if (!loading_) RenderSelected();
  };
  connect(form_->suiColorBoxbackground, &QComboBox::currentIndexChanged, this, rerender);
  connect(form_->suiColorBoxcmb, &QComboBox::currentIndexChanged, this, rerender);
  connect(form_->suiFontCmb, &QComboBox::currentIndexChanged, this, rerender);
  connect(form_->suiFontSizeCmb, &QComboBox::currentIndexChanged, this, rerender);
  const struct {
    QCheckBox* box;
    uint32_t bit;
  } styles[] = {{form_->suiChkBold, workflow::fsBold},
                {form_->suiChkItalic, workflow::fsItalic},
                {form_->suiChkUnderline, workflow::fsUnderline},
                {form_->suiChkStrikeOut, workflow::fsStrikeOut}};
  for (const auto& style : styles) {
    const uint32_t bit = style.bit;
    connect(style.box, &QCheckBox::toggled, this, [this, bit](bool on) { StyleChange(bit, on); });
  }

  // Pressing a layer on the canvas ends any text editing and makes that layer's row the selection.
  Canvas().OnLayerPressed = [this](WatermarkLayer* layer) {
    HideEditor();
    const int row = RowOfLayer(layer);
    if (row >= 0) SelectRow(row);
  };
  // The layer's position is authoritative: a drag only updates the bars and edits, and Ok reads
  // the place back from the layer.
  Canvas().OnLayerMoved = [this](WatermarkLayer* layer) { ShowPosition(*layer); };

  // A press or a drag with the left button seeks to the pointer's place on the bar.
  form_->trcPreview->OnMouseDown = [this](QWidget*, Qt::MouseButton button, Qt::KeyboardModifiers,
                                          int x, int) {
    if (button == Qt::LeftButton) SeekBarMouse(Qt::LeftButton, x);
  };
  form_->trcPreview->OnMouseMove = [this](QWidget*, Qt::MouseButtons buttons, Qt::KeyboardModifiers,
                                          int x, int) { SeekBarMouse(buttons, x); };
  // While keys step the bar, seek_drag_ keeps playback from moving the thumb; the seek happens
  // when the stepping ends.
  form_->trcPreview->OnKeyStepBegin = [this](TTrackBar2*) {
    seek_hold_.stop();
    seek_drag_ = true;
  };
  form_->trcPreview->OnKeyStepEnd = [this](TTrackBar2*) { SeekToBar(); };
}

void TfrmWaterMark::ConnectPlayer() {
  player_.OnFileOpen = [this](TCustomMediaPlayer*, int64_t duration, int width, int height,
                              int& screen_width, int& screen_height) {
    screen_width = form_->pnlPlayer->width();
    screen_height = form_->pnlPlayer->height();
    PlayerFileOpen(duration, width, height);
  };
  player_.OnState = [this](TCustomMediaPlayer*, engine::TPlayState state) { PlayerState(state); };
  // A null frame is ignored; PlayerHook works under its own lock and busy flag.
  player_.OnHook = [this](TCustomMediaPlayer*, engine::Bitmap24* frame, int64_t pts) {
    if (frame != nullptr) PlayerHook(*frame, pts);
  };
}

void TfrmWaterMark::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Skips window-system shows and any show after the first: job_ is set once and keeps its value.
  if (event->spontaneous() || open_pending_ || rows_built_ || job_ >= 0) return;
  // When the list has jobs but none is selected, the first one is chosen.
  if (jobs_.Selected() < 0 && !jobs_.Empty()) jobs_.Select(0);
  job_ = jobs_.Selected();
  if (job_ < 0) return;
  const workflow::TlvFilesRecord& record = jobs_.Record(job_);
  // The crop is kept only to outline it on each frame in PlayerHook.
  crop_left_ = record.CropLeft;
  crop_top_ = record.CropTop;
  crop_right_ = record.CropRight;
  crop_bottom_ = record.CropBottom;
  // Opening lets events through while the player starts: done once the dialog's own loop
  // runs, so that a close in that time simply ends it.
  open_pending_ = true;
  QMetaObject::invokeMethod(
      this, [this] { OpenShownSource(); }, Qt::QueuedConnection);
}

void TfrmWaterMark::OpenShownSource() {
  open_pending_ = false;
  // The queued call can arrive after the dialog was closed or the job list changed, so both are
  // checked again.
  if (!isVisible() || job_ < 0 || job_ >= jobs_.Count()) return;
  if (!LoadDialogPlayer(player_, dialogs_, kCaption)) return;
  const std::string& source = jobs_.Record(job_).SourceFile;
  if (!OpenDialogSource(player_, source, form_->pnlPlayer, dialogs_, kCaption)) return;
  if (!isVisible()) {  // closed while the file opened
    player_.Stop(false);
    return;
  }
  // After a successful open the source plays, so only Pause is offered.
  form_->imgbtnPlay->setEnabled(false);
  form_->imgbtnpause->setEnabled(true);
  form_->trcPreview->setEnabled(true);
}

void TfrmWaterMark::PlayerFileOpen(int64_t duration, int width, int height) {
  {
    // Lets PlayerHook store frames again; done clears this flag.
    std::lock_guard lock(hook_mutex_);
    hook_target_ = true;
  }
  // The hook stays off while the bars and rows are set up and is switched back on at the end.
  player_.SetHook(false);
  duration_us_ = std::max<int64_t>(duration, 0);
  // A duration of 90.5 s shows as 90, and 91.5 s as 92.
  form_->lblPTS->setText(TimeText(RoundHalfEven(duration_us_ / 1e6)));
  loading_ = true;
  TTrackBar2& range = *form_->trcRange;
  range.SetMin(0);
  // The range bar truncates whole seconds while the preview bar rounds: for 90.9 s the range ends
  // at 90 and the preview at 91.
  range.SetMax(static_cast<int>(duration_us_ / kMicrosPerSecond));
  range.SetPositionU(range.Max());
  range.SetPositionL(0);
  form_->trcPreview->SetMax(static_cast<int>(RoundHalfEven(duration_us_ / 1e6)));
  loading_ = false;
  UseFrameSize(width, height);
  // Only a stored 0 or 1 changes muting; any other value leaves the player as it is.
  const int mute = settings_.Ini().ReadInteger(workflow::kSettingsSection, "mute", 0);
  if (mute == 0 || mute == 1) player_.SetMute(mute == 1);
  // The rows are built once, after the frame size is known, so the stored places fall inside the
  // scene.
  if (!rows_built_) BuildRows();
  player_.SetHook(true);
}

void TfrmWaterMark::UseFrameSize(int width, int height) {
  // ShowHookedFrame calls this for every frame, so an unchanged size returns at once.
  if (width == frame_width_ && height == frame_height_) return;
  frame_width_ = width;
  frame_height_ = height;
  // The previous loading_ is restored rather than cleared, because PlayerFileOpen may call this
  // under its own guard. The guard keeps SetMax from moving the selected layer through the bar
  // handlers.
  const bool was_loading = loading_;
  loading_ = true;
  form_->trcTextHoriz->SetMax(width);
  form_->trcTextVert->SetMax(height);
  loading_ = was_loading;
  Canvas().SetFrameSize(width, height);
  Canvas().SetPixelShape(PixelShape(width, height));
}

// Returns the first video stream's sample aspect, or 1 when there is no stream or no valid ratio.
// For example, 32/27 gives about 1.185.
double TfrmWaterMark::PixelShape(int width, int height) {
  engine::TMediaProbe& probe = player_.AVProbe();
  const int stream = probe.FirstVideoStream();
  if (stream < 0) return 1.0;
  engine::TVideoStreamInfo info;
  probe.GetVideoStreamInfo(stream, info);
  if (info.SampleAspectNum <= 0 || info.SampleAspectDen <= 0) return 1.0;
  const double shape = static_cast<double>(info.SampleAspectNum) / info.SampleAspectDen;
  // A picture turned a quarter shows its pixels turned too.
  const bool turned = width != height && info.Width == height && info.Height == width;
  return turned ? 1.0 / shape : shape;
}

void TfrmWaterMark::BuildRows() {
  rows_built_ = true;
  // Collects one message per unreadable picture, one per line, so a single box reports them all.
  std::string unreadable;
  for (const TWmRec& mark : jobs_.Record(job_).Watermarks) {
    // Marks of another kind, and text or picture marks with nothing set, get no row. Ok writes
    // back only rows, so these are left out.
    if (mark.WmKind == kTextWatermark && !mark.WmText.empty()) {
      WatermarkLayer* layer = Canvas().AddLayer(
          workflow::TextWatermarkLayer(mark), QPointF(mark.TextLeft, mark.TextTop), mark.TextAlpha);
      AppendRow(mark, layer);
    } else if (mark.WmKind == kPictureWatermark && !mark.ImageFile.empty()) {
      // A picture gone since it was chosen keeps its row and its place, shown as an empty
      // box, so that Ok does not lose the mark.
      QImage picture(std::max(mark.ImageWidth, 1), std::max(mark.ImageHeight, 1),
                     QImage::Format_ARGB32);
      picture.fill(Qt::transparent);
      try {
        picture = LayerPicture(workflow::ReadWatermarkPicture(mark.ImageFile));
      } catch (const engine::BitmapError& error) {
        unreadable += std::string(unreadable.empty() ? "" : "\n") + error.what();
      }
      WatermarkLayer* layer =
          Canvas().AddLayer(picture, QPointF(mark.ImageLeft, mark.ImageTop), mark.ImageAlpha);
      AppendRow(mark, layer);
    }
  }
  // Selects the last row, which is the topmost layer.
  if (!rows_.empty()) SelectRow(static_cast<int>(rows_.size()) - 1);
  EnableControls();
  if (!unreadable.empty()) {
    dialogs_.MessageBox(kCaption, unreadable, platform::DialogIcon::Warning,
                        platform::DialogButtons::Ok);
  }
}

// rows_, the list items and the canvas layers are appended together, so a row's index is also its
// list row. The kind role is read by WatermarkRowDelegate.
void TfrmWaterMark::AppendRow(const TWmRec& mark, WatermarkLayer* layer) {
  rows_.push_back({mark, layer});
  const bool text = mark.WmKind == kTextWatermark;
  auto* item = new QListWidgetItem(QString::fromStdString(text ? mark.WmText : mark.ImageFile));
  item->setData(kWatermarkKindRole, mark.WmKind);
  item->setToolTip(item->text());
  form_->lsbox->addItem(item);
}

// The selection comes from the canvas's selected layer, not from the list's current row.
int TfrmWaterMark::SelectedRow() const { return RowOfLayer(form_->ImgView->Selected()); }

int TfrmWaterMark::RowOfLayer(const WatermarkLayer* layer) const {
  if (layer == nullptr) return -1;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].Layer == layer) return static_cast<int>(i);
  }
  return -1;
}

// Out-of-range rows are ignored.
void TfrmWaterMark::SelectRow(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  loading_ = true;
  form_->lsbox->setCurrentRow(row);
  loading_ = false;
  Canvas().Select(rows_[row].Layer);
  LoadControls(row);
}

void TfrmWaterMark::LoadControls(int row) {
  const Row& selected = rows_[row];
  // Everything is set under loading_, so the bars and combos being loaded do not write back into
  // the mark. For a picture row the text controls keep their last values and EnableControls
  // disables them.
  loading_ = true;
  ShowPosition(*selected.Layer);
  form_->trcTextTran->SetPositionL(selected.Layer->MasterOpacity());
  form_->edtTextTran->setText(QString::number(selected.Layer->MasterOpacity()));
  TTrackBar2& range = *form_->trcRange;
  // The upper thumb goes to the top before the lower thumb is set, and then down to the end
  // second.
  range.SetPositionU(range.Max());
  range.SetPositionL(selected.Mark.StartSec);
  range.SetPositionU(selected.Mark.EndSec);
  ShowPeriod(selected);
  const bool text = selected.Mark.WmKind == kTextWatermark;
  if (text) {
    const workflow::TWmFont& font = selected.Mark.WmFont;
    ChooseColour(*form_->suiColorBoxbackground, selected.Mark.BackColor);
    ChooseColour(*form_->suiColorBoxcmb, font.Color);
    // A size outside the list (written by another tool) joins it, so that it is kept.
    const QString size = QString::number(font.Size);
    // A size or family not in its list is added, so that choosing it does not fall back to another
    // one.
    if (form_->suiFontSizeCmb->findText(size) < 0) form_->suiFontSizeCmb->addItem(size);
    form_->suiFontSizeCmb->setCurrentIndex(form_->suiFontSizeCmb->findText(size));
    const QString name = QString::fromStdString(font.Name);
    if (form_->suiFontCmb->findText(name) < 0) form_->suiFontCmb->addItem(name);
    form_->suiFontCmb->setCurrentIndex(form_->suiFontCmb->findText(name));
    form_->suiChkBold->setChecked((font.Style & workflow::fsBold) != 0);
    form_->suiChkItalic->setChecked((font.Style & workflow::fsItalic) != 0);
    form_->suiChkUnderline->setChecked((font.Style & workflow::fsUnderline) != 0);
    form_->suiChkStrikeOut->setChecked((font.Style & workflow::fsStrikeOut) != 0);
    form_->rb1->setChecked(selected.Mark.OpaqueBack);
    form_->rb2->setChecked(!selected.Mark.OpaqueBack);
  }
  EnableControls();
  loading_ = false;
}

void TfrmWaterMark::EnableControls() {
  // Without rows every mark control is disabled.
  const bool any = !rows_.empty();
  for (QWidget* control : std::initializer_list<QWidget*>{
           form_->trcTextHoriz, form_->edtTextHoriz, form_->trcTextVert, form_->edtTextVert,
           form_->trcTextTran, form_->edtTextTran, form_->edtStart, form_->edtEnd}) {
    control->setEnabled(any);
  }
  // A source shorter than a second has nothing to choose from: its marks show at second 0.
  const bool periods = any && form_->trcRange->Max() > 0;
  for (QWidget* control : std::initializer_list<QWidget*>{
           form_->trcRange, form_->btnStartUp1, form_->btnStartUpStartDown, form_->btnStartUpEndUp,
           form_->btnStartUpEndDown}) {
    control->setEnabled(periods);
  }
  const int row = SelectedRow();
  // With rows but no selection the text controls stay enabled; a selected picture disables them.
  EnableTextControls(any && (row < 0 || rows_[row].Mark.WmKind == kTextWatermark));
}

void TfrmWaterMark::EnableTextControls(bool enabled) {
  for (QWidget* control : std::initializer_list<QWidget*>{
           form_->rb1, form_->rb2, form_->suiColorBoxcmb, form_->suiFontCmb, form_->suiFontSizeCmb,
           form_->suiChkBold, form_->suiChkItalic, form_->suiChkUnderline,
           form_->suiChkStrikeOut}) {
    control->setEnabled(enabled);
  }
  // The background colour applies only to an opaque background.
  form_->suiColorBoxbackground->setEnabled(enabled && form_->rb1->isChecked());
}

// Font family, size and both colours come from the combos. Style, text and OpaqueBack come from
// the row's mark. The box is measured again, so TextWidth and TextHeight match the new font.
TWmRec TfrmWaterMark::TextMarkOf(const Row& row) const {
  TWmRec mark = row.Mark;
  mark.WmFont.Name = form_->suiFontCmb->currentText().toStdString();
  mark.WmFont.Size = form_->suiFontSizeCmb->currentText().toInt();
  mark.WmFont.Color = ChosenColour(*form_->suiColorBoxcmb);
  mark.BackColor = ChosenColour(*form_->suiColorBoxbackground);
  const workflow::TextBoxSize box = workflow::MeasureWatermarkText(mark.WmFont, mark.WmText);
  mark.TextWidth = box.Width;
  mark.TextHeight = box.Height;
  return mark;
}

void TfrmWaterMark::RenderText(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  Row& target = rows_[row];
  if (target.Mark.WmKind != kTextWatermark) return;
  // The blank picture keeps the old size.
  if (target.Mark.WmText.empty()) {
    // Ok drops the row: the canvas shows nothing of it, keeping its box to find it by.
    QImage blank(target.Layer->Picture().size(), QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    target.Layer->SetPicture(blank);
    return;
  }
  // The layer keeps its top-left corner and takes the new picture's size.
  target.Mark = TextMarkOf(target);
  // The place stays at the top-left corner; the size follows the text.
  target.Layer->SetPicture(workflow::TextWatermarkLayer(target.Mark));
  Canvas().MoveLayer(target.Layer, target.Layer->pos());
}

void TfrmWaterMark::RenderSelected() { RenderText(SelectedRow()); }

void TfrmWaterMark::StyleChange(uint32_t bit, bool on) {
  const int row = SelectedRow();
  if (loading_ || row < 0 || rows_[row].Mark.WmKind != kTextWatermark) return;
  uint32_t& style = rows_[row].Mark.WmFont.Style;
  // For example, a style of Bold with Italic switched on becomes Bold | Italic; switching it off
  // clears only that bit.
  style = on ? (style | bit) : (style & ~bit);
  RenderText(row);
}

// Positions are rounded, so 12.5 shows as 12 and 13.5 as 14. The caller's loading_ is restored
// afterwards.
void TfrmWaterMark::ShowPosition(const WatermarkLayer& layer) {
  const bool was_loading = loading_;
  loading_ = true;
  const QPointF at = layer.pos();
  form_->trcTextHoriz->SetPositionL(RoundedInt(at.x()));
  form_->trcTextVert->SetPositionL(RoundedInt(at.y()));
  form_->edtTextHoriz->setText(QString::number(RoundedInt(at.x())));
  form_->edtTextVert->setText(QString::number(RoundedInt(at.y())));
  loading_ = was_loading;
}

void TfrmWaterMark::HorizChange() {
  TTrackBar2& bar = *form_->trcTextHoriz;
  form_->edtTextHoriz->setText(QString::number(bar.PositionL()));
  WatermarkLayer* layer = Canvas().Selected();
  if (loading_ || layer == nullptr) return;
  form_->lsbox->setFocus();
  const int left = RoundedInt(layer->pos().x());
  // The bar moves the layer only while the layer's rounded corner lies within the bar's range.
  if (left < bar.Min() || left > bar.Max()) return;
  Canvas().MoveLayer(layer, QPointF(bar.PositionL(), layer->pos().y()));
}

void TfrmWaterMark::VertChange() {
  TTrackBar2& bar = *form_->trcTextVert;
  form_->edtTextVert->setText(QString::number(bar.PositionL()));
  WatermarkLayer* layer = Canvas().Selected();
  if (loading_ || layer == nullptr) return;
  form_->lsbox->setFocus();
  const int top = RoundedInt(layer->pos().y());
  if (top < bar.Min() || top > bar.Max()) return;
  Canvas().MoveLayer(layer, QPointF(layer->pos().x(), bar.PositionL()));
}

void TfrmWaterMark::TranChange() {
  const int value = form_->trcTextTran->PositionL();
  // The edit follows the bar even while loading, so a loaded value still shows.
  form_->edtTextTran->setText(QString::number(value));
  if (loading_) return;
  if (WatermarkLayer* layer = Canvas().Selected()) layer->SetMasterOpacity(value);
}

void TfrmWaterMark::RangeChange() {
  const int row = SelectedRow();
  if (loading_ || row < 0) return;
  // The period is stored in whole seconds from the two thumbs.
  rows_[row].Mark.StartSec = form_->trcRange->PositionL();
  rows_[row].Mark.EndSec = form_->trcRange->PositionU();
  ShowPeriod(rows_[row]);
  // A paused picture shows the new period at once, not only with the next frame.
  ShowLayersAt(shown_time_);
}

void TfrmWaterMark::ShowLayersAt(int64_t pts) {
  // Before the first shown frame the time is negative and visibility is left unchanged.
  if (pts < 0) return;
  // Whole seconds are truncated, so pts 4,999,999 is second 4. A mark with Start 2 and End 4 shows
  // then; both ends count.
  const int64_t second = pts / kMicrosPerSecond;
  for (const Row& row : rows_) {
    row.Layer->setVisible(row.Mark.StartSec <= second && second <= row.Mark.EndSec);
  }
}

void TfrmWaterMark::ShowPeriod(const Row& row) {
  form_->edtStart->setText(TimeText(row.Mark.StartSec));
  form_->edtEnd->setText(TimeText(row.Mark.EndSec));
}

void TfrmWaterMark::AddTextClick() {
  // The hook is off while the row is built and back on once it is added.
  player_.SetHook(false);
  HideEditor();
  TWmRec mark;
  mark.WmKind = kTextWatermark;
  mark.WmText = kNewText;
  // A new text mark takes its style, background choice and opacity from the current controls and
  // plays for the whole source.
  mark.WmFont.Style = (form_->suiChkBold->isChecked() ? workflow::fsBold : 0u) |
                      (form_->suiChkItalic->isChecked() ? workflow::fsItalic : 0u) |
                      (form_->suiChkUnderline->isChecked() ? workflow::fsUnderline : 0u) |
                      (form_->suiChkStrikeOut->isChecked() ? workflow::fsStrikeOut : 0u);
  mark.OpaqueBack = form_->rb1->isChecked();
  mark = TextMarkOf(Row{mark, nullptr});
  mark.TextAlpha = form_->trcTextTran->PositionL();
  mark.StartSec = 0;
  // Truncated like the range bar's maximum, so the end matches its upper thumb.
  mark.EndSec = static_cast<int32_t>(duration_us_ / kMicrosPerSecond);
  const QPointF centre = Canvas().VisibleCentre();
  // Centred on the visible part of the view: a centre of (640, 360) and a 200 x 40 text give a
  // top-left corner of (540, 340).
  const QPointF top_left(centre.x() - mark.TextWidth / 2.0, centre.y() - mark.TextHeight / 2.0);
  mark.TextLeft = RoundedInt(top_left.x());
  mark.TextTop = RoundedInt(top_left.y());
  WatermarkLayer* layer =
      Canvas().AddLayer(workflow::TextWatermarkLayer(mark), top_left, mark.TextAlpha);
  AppendRow(mark, layer);
  player_.SetHook(true);
  const int row = static_cast<int>(rows_.size()) - 1;
  form_->lsbox->setFocus();
  SelectRow(row);
  // Opens the in-place editor so the placeholder text can be typed over at once.
  EditRowText(row);
}

void TfrmWaterMark::AddImageClick() {
  player_.SetHook(false);
  HideEditor();
  std::string filter = "Pictures";
  // Only one file can be chosen; the filter names the initial choice and may be changed by the
  // dialog.
  const std::vector<std::string> files = dialogs_.OpenFiles(
      "Add Image",
      {{"Pictures", {"*.bmp", "*.png"}}, {"Bitmap files", {"*.bmp"}}, {"PNG pictures", {"*.png"}}},
      "", false, filter);
  // A cancelled choice only switches the hook back on.
  if (files.empty()) {
    player_.SetHook(true);
    return;
  }
  workflow::WatermarkPicture picture;
  try {
    picture = workflow::ReadWatermarkPicture(files.front());
  } catch (const engine::BitmapError& error) {
    player_.SetHook(true);
    dialogs_.MessageBox(kCaption, error.what(), platform::DialogIcon::Warning,
                        platform::DialogButtons::Ok);
    return;
  }
  TWmRec mark;
  mark.WmKind = kPictureWatermark;
  mark.ImageFile = files.front();
  mark.ImageAlpha = form_->trcTextTran->PositionL();
  mark.StartSec = 0;
  mark.EndSec = static_cast<int32_t>(duration_us_ / kMicrosPerSecond);
  const QPointF centre = Canvas().VisibleCentre();
  // Centred like new text: a 100 x 50 picture around (640, 360) starts at (590, 335).
  const QPointF top_left(centre.x() - picture.Width() / 2.0, centre.y() - picture.Height() / 2.0);
  mark.ImageLeft = RoundedInt(top_left.x());
  mark.ImageTop = RoundedInt(top_left.y());
  mark.ImageWidth = picture.Width();
  mark.ImageHeight = picture.Height();
  WatermarkLayer* layer = Canvas().AddLayer(LayerPicture(picture), top_left, mark.ImageAlpha);
  AppendRow(mark, layer);
  player_.SetHook(true);
  SelectRow(static_cast<int>(rows_.size()) - 1);
}

void TfrmWaterMark::DeleteClick() {
  HideEditor();
  {
    // The layer and its row are removed within the same HookBusySection that PlayerHook holds
    // while it works.
    const HookBusySection busy(hook_busy_);
    const int row = SelectedRow();
    if (row >= 0) {
      Canvas().RemoveLayer(rows_[row].Layer);
      rows_.erase(rows_.begin() + row);
      loading_ = true;
      delete form_->lsbox->takeItem(row);
      // The list's current row moves to the previous row, or to the first when the first was
      // deleted. loading_ keeps the list change from selecting it on the canvas.
      const int next = row > 0 ? row - 1 : (rows_.empty() ? -1 : 0);
      form_->lsbox->setCurrentRow(next);
      loading_ = false;
    }
  }
  // No mark is chosen on the canvas until the user chooses one.
  Canvas().Select(nullptr);
  form_->lsbox->setFocus();
  EnableControls();
}

// Rows are ordered bottom first, so Up (step -1) moves a mark lower in the drawing. Moving row 2
// up swaps it with row 1 on the canvas, in rows_ and in the list, which keeps the three in step.
// The first row cannot move up and the last cannot move down.
void TfrmWaterMark::MoveRow(int step) {
  const int row = SelectedRow();
  const int other = row + step;
  if (row < 0 || other < 0 || other >= static_cast<int>(rows_.size())) return;
  HideEditor();
  Canvas().SwapOrder(rows_[row].Layer, rows_[other].Layer);
  std::swap(rows_[row], rows_[other]);
  loading_ = true;
  QListWidgetItem* item = form_->lsbox->takeItem(row);
  // The item is taken out and put back at the other place; loading_ keeps the list's change from
  // reselecting.
  form_->lsbox->insertItem(other, item);
  form_->lsbox->setCurrentRow(other);
  loading_ = false;
}

// Only text rows can be edited in place.
void TfrmWaterMark::EditRowText(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size()) ||
      rows_[row].Mark.WmKind != kTextWatermark) {
    return;
  }
  const QRect place = form_->lsbox->visualItemRect(form_->lsbox->item(row));
  // The editor covers the item's text: from x 21 to 4 pixels short of the viewport's right edge,
  // 20 pixels high and 2 below the item's top.
  edt1_->setGeometry(21, place.top() + 2, form_->lsbox->viewport()->width() - 25, 20);
  edt1_->setText(QString::fromStdString(rows_[row].Mark.WmText));
  edit_row_ = row;
  edt1_->show();
  edt1_->selectAll();
  edt1_->setFocus();
}

void TfrmWaterMark::HideEditor() {
  if (!edt1_->isVisible()) return;
  // Clearing edit_row_ stops further textEdited calls from changing a row.
  edit_row_ = -1;
  edt1_->hide();
}

bool TfrmWaterMark::eventFilter(QObject* watched, QEvent* event) {
  // Enter and Escape end the editing of a row's text, not the dialog.
  if (watched == edt1_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
      HideEditor();
      form_->lsbox->setFocus();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Each row's place, size and opacity are read from its layer and rounded; the text, font, period
// and kind come from the row's mark. The job's record is replaced only when the rows were built,
// so a source that never opened leaves its marks untouched.
void TfrmWaterMark::OkClick() {
  HideEditor();
  if (job_ >= 0 && job_ < jobs_.Count() && rows_built_) {
    std::vector<TWmRec> marks;
    for (const Row& row : rows_) {
      TWmRec mark = row.Mark;
      const QRectF place = row.Layer->Location();
      if (mark.WmKind == kTextWatermark) {
        // A row whose text was emptied has nothing to draw: it is dropped.
        if (mark.WmText.empty()) continue;
        mark.TextLeft = RoundedInt(place.left());
        mark.TextTop = RoundedInt(place.top());
        mark.TextWidth = RoundedInt(place.width());
        mark.TextHeight = RoundedInt(place.height());
        mark.TextAlpha = row.Layer->MasterOpacity();
      } else {
        mark.ImageLeft = RoundedInt(place.left());
        mark.ImageTop = RoundedInt(place.top());
        mark.ImageWidth = RoundedInt(place.width());
        mark.ImageHeight = RoundedInt(place.height());
        mark.ImageAlpha = row.Layer->MasterOpacity();
      }
      marks.push_back(std::move(mark));
    }
    jobs_.Record(job_).Watermarks = std::move(marks);
  }
  accept();
}

void TfrmWaterMark::done(int result) {
  // Accept, reject and close all end here. The hook is stopped and the pending frame dropped under
  // the lock, so a ShowHookedFrame already queued finds no target and returns.
  player_.SetHook(false);
  player_.Stop(false);
  {
    std::lock_guard lock(hook_mutex_);
    hook_target_ = false;
    hooked_frame_ = QImage();
  }
  // The canvas selection is cleared so the selection frame follows no layer after the dialog ends.
  Canvas().Select(nullptr);
  QDialog::done(result);
}

void TfrmWaterMark::HelpClick() {
  // Does nothing when no URL opener was given.
  if (open_url_) open_url_(HelpAddress());
}

void TfrmWaterMark::PlayClick() {
  // Not inside the busy flag: the player's toggles wait for the video thread, which may be
  // waiting for the flag in the hook.
  player_.Resume();
  // While playing, the preview bar is enabled, and disabled again on pause.
  form_->imgbtnPlay->setEnabled(false);
  form_->imgbtnpause->setEnabled(true);
  form_->trcPreview->setEnabled(true);
}

void TfrmWaterMark::PauseClick() {
  player_.Pause();
  form_->imgbtnPlay->setEnabled(true);
  form_->imgbtnpause->setEnabled(false);
  form_->trcPreview->setEnabled(false);
}

void TfrmWaterMark::PlayerState(engine::TPlayState state) {
  // Only the end of playback is handled.
  if (state != engine::psEnd) return;
  form_->trcPreview->SetPositionL(0);
  // To the key frame at the start: a seek to any frame could land where the decoder has no
  // key frame to start from, and nothing would be shown until the next one.
  player_.Seek(0, {}, false);
  player_.Pause();
  form_->imgbtnPlay->setEnabled(true);
  form_->imgbtnpause->setEnabled(false);
  form_->trcPreview->setEnabled(false);
}

// Maps x across the bar's width less half a thumb. For a width of 410, a thumb of 10 and a Max of
// 91, the span is 405 and x = 202 gives 202 / 405 × 91 = 45.39, so 45. The result is clamped to
// 0..Max.
void TfrmWaterMark::SeekBarMouse(Qt::MouseButtons buttons, int x) {
  TTrackBar2& bar = *form_->trcPreview;
  if (!(buttons & Qt::LeftButton) || duration_us_ <= 0 || bar.Max() <= 0) return;
  const double span = bar.width() - static_cast<double>(RoundHalfEven(bar.ThumbSize() / 2.0));
  if (span <= 0) return;
  seek_drag_ = true;
  bar.SetPositionL(std::clamp(static_cast<int>(x / span * bar.Max()), 0, bar.Max()));
  SeekToBar();
}

void TfrmWaterMark::SeekToBar() {
  const TTrackBar2& bar = *form_->trcPreview;
  // Without a known duration there is nothing to seek to.
  if (duration_us_ <= 0 || bar.Max() <= 0) return;
  seek_drag_ = true;
  // The bar's share of the duration: position 45 of Max 91 over 90.5 s gives about 44,752,747 µs.
  // The hold timer restarts with each seek.
  player_.Seek(
      static_cast<int64_t>(static_cast<double>(bar.PositionL()) / bar.Max() * duration_us_), {},
      false);
  seek_hold_.start();
}

void TfrmWaterMark::PlayerHook(engine::Bitmap24& frame, int64_t pts) {
  // Runs under the busy flag and the lock, which ShowHookedFrame and done also take, and does
  // nothing once done has cleared hook_target_.
  const HookBusySection busy(hook_busy_);
  std::lock_guard lock(hook_mutex_);
  if (!hook_target_) return;
  QImage shown = ImageView(frame).convertToFormat(QImage::Format_RGB32);
  if (crop_left_ != 0 || crop_top_ != 0 || crop_right_ != 0 || crop_bottom_ != 0) {
    // The job's crop, outlined so that the user sees which part of the picture is kept.
    QPainter painter(&shown);
    painter.setPen(QPen(kCropOutline, kCropPen));
    painter.setBrush(Qt::NoBrush);
    // The kept rectangle's corners: for a 1920 x 1080 frame with 10 cropped on each side, it runs
    // from (10, 10) to (1910, 1070).
    painter.drawRect(QRect(QPoint(crop_left_, crop_top_),
                           QPoint(frame.Width() - crop_right_, frame.Height() - crop_bottom_)));
  }
  // Any earlier frame not yet shown is replaced.
  hooked_frame_ = std::move(shown);
  hooked_time_ = pts;
  // One hand-over waits at a time: a main thread that falls behind gets the newest frame.
  if (!hook_posted_.exchange(true)) {
    QMetaObject::invokeMethod(
        this, [this] { ShowHookedFrame(); }, Qt::QueuedConnection);
  }
}

void TfrmWaterMark::ShowHookedFrame() {
  // Cleared first, so a frame hooked from here on posts a new hand-over.
  hook_posted_ = false;
  QImage frame;
  int64_t pts = -1;
  {
    std::lock_guard lock(hook_mutex_);
    if (!hook_target_ || hooked_frame_.isNull()) return;
    // The frame is taken out under the lock, so the hook can store the next one while this one is
    // drawn.
    frame = std::move(hooked_frame_);
    hooked_frame_ = QImage();
    pts = hooked_time_;
  }
  shown_time_ = pts;
  form_->lblTime->setText(TimeText(RoundHalfEven(pts / 1e6)));
  if (!seek_drag_ && duration_us_ > 0) {
    // Integer arithmetic: with Max 91, pts 45,000,000 and a duration of 90,500,000, the thumb goes
    // to 45. Negative times count as 0.
    form_->trcPreview->SetPositionL(
        static_cast<int>(form_->trcPreview->Max() * std::max<int64_t>(pts, 0) / duration_us_));
  }
  ShowLayersAt(pts);
  // The opening announces the stored size; a turned source hands over its pictures turned.
  UseFrameSize(frame.width(), frame.height());
  Canvas().SetBackground(frame);
}

}  // namespace korvex::ui
