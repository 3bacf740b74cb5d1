# Writes the window's layout, kept once in layout/Form1.json, as the C++
# table that every window reads (quirkrank/form1_layout_table.h), at configure
# time, so that cross builds need nothing run on the build machine. The JSON
# file is a configure dependency: changing it configures anew.
function(quirkrank_write_form_layout json output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${json})
  file(READ ${json} layout)

  # A JSON string as a C++ UTF-8 literal: JSON escapes only quotes and
  # backslashes in our texts, which C++ escapes alike.
  macro(quirkrank_layout_string out path)
    string(JSON value GET "${layout}" ${path} ${ARGN})
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    set(${out} "\"${value}\"")
  endmacro()

  quirkrank_layout_string(form_name form name)
  quirkrank_layout_string(form_class form class)
  quirkrank_layout_string(form_caption form caption)
  quirkrank_layout_string(form_color form color)
  quirkrank_layout_string(font_name form font name)
  string(JSON font_height GET "${layout}" form font height)
  foreach(field left top width height pixelsPerInch textHeight)
    string(JSON form_${field} GET "${layout}" form ${field})
  endforeach()

  string(JSON control_count LENGTH "${layout}" controls)
  math(EXPR last "${control_count} - 1")
  set(rows "")
  foreach(index RANGE ${last})
    quirkrank_layout_string(name controls ${index} name)
    quirkrank_layout_string(text controls ${index} text)
    quirkrank_layout_string(label_for controls ${index} labelFor)
    string(JSON kind GET "${layout}" controls ${index} kind)
    if(kind STREQUAL "label")
      set(kind ControlKind::kLabel)
    elseif(kind STREQUAL "edit")
      set(kind ControlKind::kEdit)
    elseif(kind STREQUAL "button")
      set(kind ControlKind::kButton)
    else()
      message(FATAL_ERROR "${json}: control ${index} is of no known kind: ${kind}")
    endif()
    foreach(field left top width height tabOrder)
      string(JSON ${field} GET "${layout}" controls ${index} ${field})
    endforeach()
    string(APPEND rows "    {${name}, ${kind}, ${left}, ${top}, ${width}, ${height}, ${text}, ${tabOrder}, ${label_for}},\n")
  endforeach()

  file(CONFIGURE OUTPUT ${output} CONTENT [=[
// Written by the build from frontend/layout/Form1.json: change that file, not this one.
#ifndef QUIRKRANK_FORM1_LAYOUT_TABLE_H_
#define QUIRKRANK_FORM1_LAYOUT_TABLE_H_

#include <array>

namespace quirkrank::frontend {

inline constexpr FormLayout kForm1 = {
    @form_name@, @form_class@, @form_left@, @form_top@, @form_width@, @form_height@,
    @form_caption@, @form_color@, {@font_name@, @font_height@}, @form_pixelsPerInch@,
    @form_textHeight@};

// In the order in which the description lists them.
inline constexpr std::array<ControlLayout, @control_count@> kForm1Controls = {{
@rows@}};

}  // namespace quirkrank::frontend

#endif  // QUIRKRANK_FORM1_LAYOUT_TABLE_H_
]=] @ONLY)
endfunction()
