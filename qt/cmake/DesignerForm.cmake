# The window's Designer form, Unit1.ui, written at configure time from the
# layout that every window is built from (frontend/layout/Form1.json), so
# that the layout has that one home; uic then compiles the form as any other.
include(${PROJECT_SOURCE_DIR}/frontend/cmake/FormLayout.cmake)

# A text as the contents of an XML element.
function(quirkrank_xml_text out value)
  string(REPLACE "&" "&amp;" value "${value}")
  string(REPLACE "<" "&lt;" value "${value}")
  string(REPLACE ">" "&gt;" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# A widget's geometry property, at the depth of its widget's properties.
function(quirkrank_ui_geometry out indent left top width height)
  set(${out} "${indent}<property name=\"geometry\">
${indent} <rect>
${indent}  <x>${left}</x>
${indent}  <y>${top}</y>
${indent}  <width>${width}</width>
${indent}  <height>${height}</height>
${indent} </rect>
${indent}</property>" PARENT_SCOPE)
endfunction()

# quirkrank_write_designer_form(<output>): writes the form TForm1 as Designer
# would: the form with its place, size, caption and font face; its controls in
# the layout's order, labels as QLabel with their box as buddy, edit boxes as
# quirkrank::LongLineEdit, buttons as QPushButton, each with its place, size and
# text; and the tab order. Designer holds font sizes in whole points only, so
# the form's height in pixels is TForm1's to set.
function(quirkrank_write_designer_form output)
  quirkrank_read_form_layout(${QUIRKRANK_FORM1_LAYOUT} layout)
  set(class_label QLabel)
  set(class_edit quirkrank::LongLineEdit)
  set(class_button QPushButton)

  foreach(field class name caption font_name)
    quirkrank_xml_text(form_${field} "${layout_form_${field}}")
  endforeach()
  quirkrank_ui_geometry(form_geometry "  " ${layout_form_left} ${layout_form_top}
    ${layout_form_width} ${layout_form_height})
  set(form_left ${layout_form_left})
  set(form_top ${layout_form_top})

  set(widgets "")
  set(last_tab_order -1)
  math(EXPR last "${layout_control_count} - 1")
  foreach(index RANGE ${last})
    set(control layout_control${index})
    quirkrank_xml_text(name "${${control}_name}")
    quirkrank_xml_text(text "${${control}_text}")
    quirkrank_ui_geometry(geometry "   " ${${control}_left} ${${control}_top}
      ${${control}_width} ${${control}_height})
    string(APPEND widgets "  <widget class=\"${class_${${control}_kind}}\" name=\"${name}\">\n"
      "${geometry}\n")
    if(NOT text STREQUAL "")
      string(APPEND widgets "   <property name=\"text\">\n    <string>${text}</string>\n"
        "   </property>\n")
    endif()
    if(NOT ${control}_labelFor STREQUAL "")
      quirkrank_xml_text(buddy "${${control}_labelFor}")
      string(APPEND widgets "   <property name=\"buddy\">\n    <cstring>${buddy}</cstring>\n"
        "   </property>\n")
    endif()
    string(APPEND widgets "  </widget>\n")
    if(${${control}_tabOrder} GREATER last_tab_order)
      set(last_tab_order ${${control}_tabOrder})
    endif()
  endforeach()

  # The controls of the tab order by their numbers, those of one number in
  # the layout's order.
  set(tabstops "")
  if(last_tab_order GREATER_EQUAL 0)
    foreach(tab_order RANGE ${last_tab_order})
      foreach(index RANGE ${last})
        if(layout_control${index}_tabOrder EQUAL tab_order)
          quirkrank_xml_text(name "${layout_control${index}_name}")
          string(APPEND tabstops "  <tabstop>${name}</tabstop>\n")
        endif()
      endforeach()
    endforeach()
  endif()

  file(CONFIGURE OUTPUT ${output} CONTENT [=[
<?xml version="1.0" encoding="UTF-8"?>
<!-- Written by the build from frontend/layout/Form1.json: change that file, not this one. -->
<ui version="4.0" connectslotsbyname="false">
 <class>@form_class@</class>
 <widget class="QWidget" name="@form_name@">
@form_geometry@
  <!-- uic applies only the size of a form's geometry; the position goes through the pos property. -->
  <property name="pos" stdset="0">
   <point>
    <x>@form_left@</x>
    <y>@form_top@</y>
   </point>
  </property>
  <property name="font">
   <font>
    <family>@form_font_name@</family>
   </font>
  </property>
  <property name="windowTitle">
   <string>@form_caption@</string>
  </property>
@widgets@ </widget>
 <!-- The boxes: single-line edit boxes that stay quick on texts of megabytes. -->
 <customwidgets>
  <customwidget>
   <class>quirkrank::LongLineEdit</class>
   <extends>QWidget</extends>
   <header>LongLineEdit.h</header>
  </customwidget>
 </customwidgets>
 <tabstops>
@tabstops@ </tabstops>
 <resources/>
 <connections/>
</ui>
]=] @ONLY)
endfunction()
