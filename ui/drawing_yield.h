#pragma once
// Draws pending changes of the windows now, while the GUI thread is busy
// with a long operation that does not return to the event loop.

namespace ui {

// Only drawing and sizing are handled here. Input, closing, focus changes and
// one-shot timer ticks wait for the event loop; ticks of repeating timers are
// skipped (the timer fires again); posted calls stay queued.
void draw_now();

}  // namespace ui
