/*
 * Derives orders and free space from a table of controls. WindowOrder() builds on TabOrder(),
 * slipping labels in before the controls on their row. The returned pointers point into the
 * caller's span, so its storage must outlive them.
 */
#include "quirkrank/form_layout.h"

#include <algorithm>
#include <climits>
#include <cstddef>

namespace quirkrank::frontend {

std::vector<const ControlLayout*> TabOrder(std::span<const ControlLayout> controls) {
  std::vector<const ControlLayout*> order;
  for (const ControlLayout& control : controls) {
    if (control.tabOrder != kNoTabOrder) order.push_back(&control);
  }
  // Stable, so controls that share a number keep their listing order.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto* a, const auto* b) { return a->tabOrder < b->tabOrder; });
  return order;
}

int RoomOnRow(const ControlLayout& label, std::span<const ControlLayout> controls) noexcept {
  // Stays INT_MAX when nothing on the row starts further right.
  int room = INT_MAX;
  for (const ControlLayout& control : controls) {
    // Rows match by exact top, so a control one unit lower does not limit the room.
    if (control.top == label.top && control.left > label.left) {
      room = std::min(room, control.left - label.left);
    }
  }
  return room;
}

std::vector<const ControlLayout*> WindowOrder(std::span<const ControlLayout> controls) {
  std::vector<const ControlLayout*> order;
  std::vector<bool> placed(controls.size(), false);
  const auto indexOf = [&](const ControlLayout& control) {
    // Valid only for references into `controls` itself, which TabOrder()'s pointers are; a copy
    // would give a meaningless index.
    return static_cast<std::size_t>(&control - controls.data());
  };
  const auto place = [&](const ControlLayout& control) {
    order.push_back(&control);
    placed[indexOf(control)] = true;
  };
  for (const ControlLayout* control : TabOrder(controls)) {
    for (const ControlLayout& label : controls) {
      const bool onItsRow = label.top == control->top && label.left < control->left;
      if (label.kind == ControlKind::kLabel && label.tabOrder == kNoTabOrder && onItsRow &&
          !placed[indexOf(label)]) {
        place(label);
      }
    }
    place(*control);
  }
  // Picks up what no tab stop brought in, in listing order, so that no control is lost.
  for (const ControlLayout& control : controls) {
    if (!placed[indexOf(control)]) place(control);
  }
  return order;
}

}  // namespace quirkrank::frontend
