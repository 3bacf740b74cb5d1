// Writes the page's form from the window's layout table, at build time:
// index.html and manifest.webmanifest from their templates, with the
// window's caption and the controls in the window's order under their
// names, and form.css, which places them as designed; and what the page's
// scripts name, from where each name is kept: the controls that page.js
// works, the module's file and the reports' caption (page-names.js), and
// the kinds of what the module hands worker.js (worker-names.js).
//
// Usage: write_page TEMPLATE_DIR SITE_DIR SCRIPT_DIR MODULE_FILE
// writes form.css and manifest.webmanifest into SITE_DIR, and into
// SCRIPT_DIR index.html.in (the page, its script still to be put in) and the
// two scripts of names, each of which goes first in its script.
#include <quirkrank/form_layout.h>
#include <quirkrank/frontend.h>

#include "module_interface.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using quirkrank::frontend::ControlKind;
using quirkrank::frontend::ControlLayout;
using quirkrank::frontend::kForm1;
using quirkrank::frontend::kForm1Controls;

std::string Escaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// A length of the design in the page: designed pixels in units of the
// form's font, so that the form grows with its text at any zoom and with any
// minimum font size.
std::string Length(int designedPixels) {
  return "calc(" + std::to_string(designedPixels) + " * var(--designed-pixel))";
}

std::string ControlHtml(const ControlLayout& control) {
  const std::string id = Escaped(control.name);
  switch (control.kind) {
    case ControlKind::kLabel:
      return "<label id=\"" + id + "\" for=\"" + Escaped(control.labelFor) + "\">" +
             Escaped(control.text) + "</label>";
    case ControlKind::kEdit:
      return "<input id=\"" + id + "\" type=\"text\" value=\"" + Escaped(control.text) +
             "\" autocomplete=\"off\" autocapitalize=\"off\" spellcheck=\"false\">";
    case ControlKind::kButton:
      return "<button id=\"" + id + "\" type=\"button\">" +
             Escaped(quirkrank::frontend::WithoutAccelerator(control.text)) + "</button>";
  }
  throw std::logic_error("a control of no known kind");
}

// The controls in the window's order, which the keyboard follows and in
// which screen readers meet each label before its box.
std::string FormHtml() {
  std::string html;
  for (const ControlLayout* control : quirkrank::frontend::WindowOrder(kForm1Controls))
    html += "    " + ControlHtml(*control) + "\n";
  return html;
}

// Where a sorted list of grid lines holds `value`, counted from 1 as CSS
// counts grid lines.
std::size_t LineOf(const std::vector<int>& lines, int value) {
  return static_cast<std::size_t>(std::lower_bound(lines.begin(), lines.end(), value) -
                                  lines.begin()) +
         1;
}

// The form as a grid whose lines are the designed lefts and tops: a column
// that holds a label is as wide as the label may grow (up to the control to
// its right) and wider when its caption needs it, so that the boxes stand at
// their designed places wherever the captions fit and move aside, never
// over a caption, where the face is wider than the designed one.
std::string FormCss() {
  std::set<int> lefts;
  std::set<int> tops;
  int right = 0;
  int bottom = 0;
  for (const ControlLayout& control : kForm1Controls) {
    lefts.insert(control.left);
    tops.insert(control.top);
    right = std::max(right, control.left + control.width);
    bottom = std::max(bottom, control.top + control.height);
  }
  std::vector<int> columnLines{0};
  columnLines.insert(columnLines.end(), lefts.begin(), lefts.end());
  columnLines.push_back(right);
  std::vector<int> rowLines{0};
  for (const int top : tops) {
    int height = 0;
    for (const ControlLayout& control : kForm1Controls)
      if (control.top == top) height = std::max(height, control.height);
    rowLines.push_back(top);
    rowLines.push_back(top + height);
  }
  // The gap that a grown caption keeps from the box beside it: the least
  // that the design leaves between a label and the control to its right.
  int gap = *lefts.begin();
  for (const ControlLayout& control : kForm1Controls) {
    const int room = quirkrank::frontend::RoomOnRow(control, kForm1Controls);
    if (control.kind == ControlKind::kLabel && room != INT_MAX)
      gap = std::min(gap, room - control.width);
  }
  // The form's own margin, around its controls on a narrow screen.
  const int margin = *lefts.begin();

  std::ostringstream css;
  css << "/* Written by the build from frontend/layout/Form1.json: change that file. */\n";
  // Where the designed face is missing, narrow faces of its width stand in
  // for it, as the Qt window substitutes them.
  css << ":root {\n  --designed-pixel: calc(1em / " << -kForm1.font.height << ");\n"
      << "  font: " << -kForm1.font.height << "px \"" << kForm1.font.name
      << "\", \"Microsoft Sans Serif\", \"Liberation Sans Narrow\", \"Nimbus Sans Narrow\", \"Arial Narrow\", sans-serif;\n"
      << "  background: " << kForm1.color << ";\n  color: ButtonText;\n}\n";
  css << "#" << kForm1.name << " {\n  display: grid;\n  min-width: " << Length(kForm1.width)
      << ";\n  min-height: " << Length(kForm1.height) << ";\n  grid-template-columns:";
  for (std::size_t i = 0; i + 1 < columnLines.size(); ++i) {
    const int width = columnLines[i + 1] - columnLines[i];
    bool holdsLabel = false;
    for (const ControlLayout& control : kForm1Controls)
      holdsLabel |= control.kind == ControlKind::kLabel && control.left == columnLines[i];
    css << " ";
    if (holdsLabel)
      css << "minmax(" << Length(width) << ", max-content)";
    else
      css << Length(width);
  }
  css << ";\n  grid-template-rows:";
  for (std::size_t i = 0; i + 1 < rowLines.size(); ++i)
    css << " " << Length(rowLines[i + 1] - rowLines[i]);
  css << ";\n  line-height: " << Length(kForm1.textHeight) << ";\n}\n";
  // Captions on one line, as the window has them.
  css << "#" << kForm1.name << " > * {\n  justify-self: start;\n  align-self: start;\n"
      << "  white-space: nowrap;\n}\n";
  for (const ControlLayout& control : kForm1Controls) {
    const std::size_t column = LineOf(columnLines, control.left);
    // A control ends at the first line at or after its right edge.
    const std::size_t columnEnd =
        std::max(column + 1, LineOf(columnLines, control.left + control.width));
    const std::size_t row = LineOf(rowLines, control.top);
    css << "#" << control.name << " {\n  grid-area: " << row << " / " << column << " / "
        << row + 1 << " / " << columnEnd << ";\n";
    switch (control.kind) {
      case ControlKind::kLabel:
        css << "  min-width: " << Length(control.width) << ";\n  margin-right: " << Length(gap)
            << ";\n";
        break;
      case ControlKind::kEdit:
        css << "  width: " << Length(control.width) << ";\n  height: " << Length(control.height)
            << ";\n";
        break;
      case ControlKind::kButton:
        css << "  min-width: " << Length(control.width) << ";\n  height: " << Length(control.height)
            << ";\n";
        break;
    }
    css << "}\n";
  }
  // A screen narrower than the form, as a phone's: each label above its box,
  // the boxes as wide as the screen, nothing cut and nothing to scroll
  // sideways, and the page's text (the report's too) and with it the
  // controls at the platform's usual size, as a phone shows its pages. The
  // width counts in the form's font, as the form does.
  const double narrowest = static_cast<double>(kForm1.width) / -kForm1.font.height;
  css << "@container (width < " << narrowest << "em) {\n"
      << "  body > * {\n    font-size: medium;\n  }\n"
      << "  #" << kForm1.name << " {\n    display: flex;\n    flex-direction: column;\n"
      << "    min-width: 0;\n    min-height: 0;\n    padding: " << Length(margin) << ";\n  }\n"
      << "  #" << kForm1.name << " > * {\n    width: auto;\n    min-width: 0;\n    margin: 0;\n"
      << "    align-self: stretch;\n  }\n"
      << "  #" << kForm1.name << " > label {\n    margin-top: " << Length(margin) << ";\n  }\n"
      << "  #" << kForm1.name << " > button {\n    align-self: flex-start;\n    max-width: 100%;\n"
      << "    height: auto;\n    white-space: normal;\n    margin-top: " << Length(margin)
      << ";\n  }\n}\n";
  return css.str();
}

// A text as a JavaScript string literal, also inside an HTML script element.
std::string ScriptString(std::string_view text) {
  std::string literal = "'";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '\'' || c == '<' || byte < 0x20) {
      constexpr std::string_view kHex = "0123456789abcdef";
      literal += "\\x";
      literal += kHex[byte >> 4];
      literal += kHex[byte & 0xF];
    } else {
      literal += c;
    }
  }
  return literal + "'";
}

// The controls that page.js works, by what it does with each, and what each
// must be in the layout table.
struct ScriptControl {
  std::string_view role;
  std::string_view name;
  ControlKind kind;
};
constexpr ScriptControl kScriptControls[] = {
    {"seriesBox", "Edit1", ControlKind::kEdit},
    {"button", "Button1", ControlKind::kButton},
    {"resultBox", "edit2", ControlKind::kEdit},
};

// The head of a script of names, which goes first in its script: strict,
// as the scripts after it are, and saying where its names are kept.
std::string NamesHeader(std::string_view keptIn) {
  return "'use strict';\n// Written by the build (web/tools/write_page.cpp) from " +
         std::string(keptIn) + ": change them there.\n";
}

// What page.js names: the controls, by their names in the layout table, the
// module's file, and the caption of every failure report.
std::string PageNames(std::string_view moduleFile) {
  std::string script =
      NamesHeader("frontend/layout/Form1.json, web/src/CMakeLists.txt (the module's name)");
  script += "const kPage = Object.freeze({\n";
  for (const ScriptControl& control : kScriptControls) {
    const auto found = std::find_if(kForm1Controls.begin(), kForm1Controls.end(),
                                    [&](const ControlLayout& c) { return c.name == control.name; });
    if (found == kForm1Controls.end() || found->kind != control.kind)
      throw std::runtime_error("the layout table has no " + std::string(control.name) +
                               " of the kind that page.js works as its " +
                               std::string(control.role));
    script += "  " + std::string(control.role) + ": " + ScriptString(control.name) + ",\n";
  }
  script += "  module: " + ScriptString(moduleFile) + ",\n";
  script += "  reportCaption: " + ScriptString(quirkrank::web::ReportCaption(moduleFile)) + ",\n";
  return script + "});\n";
}

// What worker.js names: the kinds of what the module hands it.
std::string WorkerNames() {
  std::string script = NamesHeader("web/src/module_interface.h");
  script += "const kDelivery = Object.freeze({\n";
  for (const quirkrank::web::DeliveryName& delivery : quirkrank::web::kDeliveryNames)
    script += "  " + std::string(delivery.name) + ": " +
              std::to_string(static_cast<int>(delivery.kind)) + ",\n";
  return script + "});\n";
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::string Filled(std::string text, std::string_view marker, const std::string& value) {
  const std::size_t at = text.find(marker);
  if (at == std::string::npos)
    throw std::runtime_error("the template has no " + std::string(marker));
  return text.replace(at, marker.size(), value);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: write_page TEMPLATE_DIR SITE_DIR SCRIPT_DIR MODULE_FILE\n", stderr);
    return EXIT_FAILURE;
  }
  const std::string from = argv[1];
  const std::string site = argv[2];
  const std::string scripts = argv[3];
  const std::string moduleFile = argv[4];
  try {
    const std::string caption = Escaped(kForm1.caption);
    std::string html = Read(from + "/index.html.in");
    html = Filled(html, "{{CAPTION}}", caption);
    html = Filled(html, "{{CAPTION}}", caption);
    html = Filled(html, "{{MODULE_FILE}}", Escaped(moduleFile));
    html = Filled(html, "{{FORM_NAME}}", Escaped(kForm1.name));
    html = Filled(html, "{{CONTROLS}}", FormHtml());
    Write(scripts + "/index.html.in", html);
    Write(scripts + "/page-names.js", PageNames(moduleFile));
    Write(scripts + "/worker-names.js", WorkerNames());
    std::string manifest = Read(from + "/manifest.webmanifest.in");
    manifest = Filled(manifest, "{{CAPTION}}", caption);
    manifest = Filled(manifest, "{{CAPTION}}", caption);
    Write(site + "/manifest.webmanifest", manifest);
    Write(site + "/form.css", FormCss());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "write_page: %s\n", error.what());
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
