#include "Unit1.h"

#include <quirkrank/frontend.h>
#include <quirkrank/utf16.h>

#include <stdexcept>
#include <string>
#include <string_view>


namespace {


// The series box and the result box, as the click's steps read and set them:
// the one place where the boxes' texts cross to the engine and back.
class Boxes final : public quirkrank::frontend::SeriesBoxes {
 public:
  Boxes(HWND series, HWND result) : series_(series), result_(result) {}

  [[nodiscard]] std::string SeriesText() const override {
    return quirkrank::frontend::Utf16ToUtf8<wchar_t>(quirkrank::windows::WindowText(series_));
  }
  void SetSeriesText(std::string_view text) override { SetText(series_, text); }
  void SetResultText(std::string_view text) override { SetText(result_, text); }

 private:
  // A box that cannot take a text must not seem to have taken it.
  static void SetText(HWND box, std::string_view text) {
    const std::wstring wide = quirkrank::frontend::Utf8ToUtf16<wchar_t>(text);
    if (SetWindowTextW(box, wide.c_str()) == FALSE) {
      throw std::runtime_error("The box could not take a text of " + std::to_string(wide.size()) +
                               " characters");
    }
  }

  HWND series_;
  HWND result_;
};

}  // namespace

TForm1::TForm1(HINSTANCE instance)
    : TForm(instance, kClassName, quirkrank::frontend::kForm1, quirkrank::frontend::kForm1Controls,
            &quirkrank::windows::Form1ControlId),
      Edit1(Control(quirkrank::windows::kEdit1Id)),
      Label1(Control(quirkrank::windows::kLabel1Id)),
      Button1(Control(quirkrank::windows::kButton1Id)),
      edit2(Control(quirkrank::windows::kEdit2Id)),
      Label2(Control(quirkrank::windows::kLabel2Id)) {}

void TForm1::ControlNotification(int id, int code, HWND control) {
  if (id == quirkrank::windows::kButton1Id && code == BN_CLICKED) Button1Click(control);
}

void TForm1::Button1Click([[maybe_unused]] HWND Sender) {
  Boxes boxes(Edit1, edit2);
  quirkrank::frontend::ApplyQuirkRank(boxes);
}
