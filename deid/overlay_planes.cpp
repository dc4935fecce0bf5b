/*
 * Works in two passes over one item: the first lists its overlay elements and marks the planes
 * that hold data, the second deletes the listed elements of marked planes.
 */
#include "deid/overlay_planes.h"

#include <dcmtk/dcmdata/dcelem.h>
#include <dcmtk/dcmdata/dcitem.h>

#include <bitset>
#include <vector>

namespace deid {
namespace {

constexpr Uint16 kOverlayDataElement = 0x3000;

// The planes are the even groups 6000 to 601E: 16 of them.
bool is_overlay_group(Uint16 group) { return group >= 0x6000 && group <= 0x601E && group % 2 == 0; }
// Maps group 6000 to 0 and 601E to 15, the bounds of the bitset, so the group must have passed
// is_overlay_group.
std::size_t plane_of(Uint16 group) { return (group - 0x6000) / 2; }

}  // namespace

void remove_overlay_planes_with_data(DcmItem& item) {
  std::bitset<16> with_data;
  std::vector<DcmObject*> overlay_elements;
  for (DcmObject* obj = item.nextInContainer(nullptr); obj; obj = item.nextInContainer(obj)) {
    const DcmTagKey tag = obj->getTag();
    if (!is_overlay_group(tag.getGroup())) continue;
    overlay_elements.push_back(obj);
    if (tag.getElement() == kOverlayDataElement) with_data.set(plane_of(tag.getGroup()));
  }
  for (DcmObject* obj : overlay_elements)
    if (with_data.test(plane_of(obj->getTag().getGroup()))) delete item.remove(obj);
}

}  // namespace deid
