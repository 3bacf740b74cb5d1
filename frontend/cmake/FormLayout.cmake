# The window's layout, kept once in layout/Form1.json, read at configure time
# and written into what each front end builds its window from: here the C++
# table that every window reads (quirkrank/form1_layout_table.h); the Qt
# window writes its Designer form from the same reading (qt/cmake). Written at
# configure time, so that cross builds need nothing run on the build machine.

# The layout of every window.
set(QUIRKRANK_FORM1_LAYOUT ${CMAKE_CURRENT_LIST_DIR}/../layout/Form1.json)
cmake_path(NORMAL_PATH QUIRKRANK_FORM1_LAYOUT)

# quirkrank_read_form_layout(<json> <prefix>): reads a layout into variables
# of the caller's: <prefix>_form_<field> for the form's fields (name, class,
# left, top, width, height, caption, color, pixelsPerInch, textHeight,
# font_name, font_height), <prefix>_control_count, and
# <prefix>_control<index>_<field> for each control's (name, kind, left, top,
# width, height, text, tabOrder, labelFor), texts as UTF-8. Fails for a control
# of no known kind. The file becomes a configure dependency: changing it
# configures anew.
function(quirkrank_read_form_layout json prefix)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${json})
  file(READ ${json} layout)

  foreach(field name class left top width height caption color pixelsPerInch textHeight)
    string(JSON value GET "${layout}" form ${field})
    set(${prefix}_form_${field} "${value}" PARENT_SCOPE)
  endforeach()
  foreach(field name height)
    string(JSON value GET "${layout}" form font ${field})
    set(${prefix}_form_font_${field} "${value}" PARENT_SCOPE)
  endforeach()

  string(JSON count LENGTH "${layout}" controls)
  set(${prefix}_control_count ${count} PARENT_SCOPE)
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    foreach(field name kind left top width height text tabOrder labelFor)
      string(JSON value GET "${layout}" controls ${index} ${field})
      set(${prefix}_control${index}_${field} "${value}" PARENT_SCOPE)
    endforeach()
    string(JSON kind GET "${layout}" controls ${index} kind)
    if(NOT kind MATCHES "^(label|edit|button)$")
      message(FATAL_ERROR "${json}: control ${index} is of no known kind: ${kind}")
    endif()
  endforeach()
endfunction()

# A text as a C++ UTF-8 literal: our texts need only quotes and backslashes
# escaped.
function(quirkrank_cxx_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

# quirkrank_write_form_layout(<json> <output>): writes the layout as the C++
# table kForm1 and kForm1Controls.
function(quirkrank_write_form_layout json output)
  quirkrank_read_form_layout(${json} layout)

  foreach(field name class caption color font_name)
    quirkrank_cxx_string(form_${field} "${layout_form_${field}}")
  endforeach()
  foreach(field left top width height pixelsPerInch textHeight font_height)
    set(form_${field} ${layout_form_${field}})
  endforeach()

  set(kind_label ControlKind::kLabel)
  set(kind_edit ControlKind::kEdit)
  set(kind_button ControlKind::kButton)
  set(control_count ${layout_control_count})
  math(EXPR last "${control_count} - 1")
  set(rows "")
  foreach(index RANGE ${last})
    set(control layout_control${index})
    quirkrank_cxx_string(name "${${control}_name}")
    quirkrank_cxx_string(text "${${control}_text}")
    quirkrank_cxx_string(label_for "${${control}_labelFor}")
    set(kind ${kind_${${control}_kind}})
    string(APPEND rows "    {${name}, ${kind}, ${${control}_left}, ${${control}_top}, "
      "${${control}_width}, ${${control}_height}, ${text}, ${${control}_tabOrder}, ${label_for}},\n")
  endforeach()

  file(CONFIGURE OUTPUT ${output} CONTENT [=[
// Written by the build from frontend/layout/Form1.json: change that file, not this one.
#ifndef QUIRKRANK_FORM1_LAYOUT_TABLE_H_
#define QUIRKRANK_FORM1_LAYOUT_TABLE_H_

#include <array>

namespace quirkrank::frontend {

inline constexpr FormLayout kForm1 = {
    @form_name@, @form_class@, @form_left@, @form_top@, @form_width@, @form_height@,
    @form_caption@, @form_color@, {@form_font_name@, @form_font_height@}, @form_pixelsPerInch@,
    @form_textHeight@};

// In the order in which the description lists them.
inline constexpr std::array<ControlLayout, @control_count@> kForm1Controls = {{
@rows@}};

}  // namespace quirkrank::frontend

#endif  // QUIRKRANK_FORM1_LAYOUT_TABLE_H_
]=] @ONLY)
endfunction()
