#pragma once
// Overlay planes (repeating groups 6000-601E) whose data the profile removes.
class DcmItem;

namespace deid {

// Removes every element of each overlay group of `item` that holds
// OverlayData (60xx,3000): a plane without its data is not a valid plane.
// Groups without OverlayData stay; only the item's own elements are looked
// at (the engine calls this for every item it cleans).
void remove_overlay_planes_with_data(DcmItem& item);

}  // namespace deid
