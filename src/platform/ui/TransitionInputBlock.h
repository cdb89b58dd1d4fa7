#pragma once

namespace platform::ui {

// Screens take no input while they move: from the start of a push, pop,
// presentation or dismissal until it ends, presses, wheel turns and keys
// meant for the app's widgets are dropped, as the phone does. Otherwise the
// second click of a double click lands on the screen sliding in and presses
// whatever lies there.
//
// A click whose press was dropped loses its release as well, and so does the
// second press of a double click when a transition began between its two
// presses (a slow double click can outlast the slide).
//
// Main thread only. Blocks may overlap; input comes back when the last ends.
class TransitionInputBlock {
 public:
  TransitionInputBlock();
  // Ends the block unless release() did.
  ~TransitionInputBlock();
  TransitionInputBlock(const TransitionInputBlock&) = delete;
  TransitionInputBlock& operator=(const TransitionInputBlock&) = delete;

  // Ends the block now; later calls do nothing.
  void release();

  // Whether some transition holds input back now.
  static bool isBlocking();

  // Starts watching the app's input. A window does so when it is made: the
  // press that starts the first transition must be known, or the second
  // press of a double click that opened a screen would pass for a first one.
  static void watchInput();

 private:
  bool held_ = true;
};

}  // namespace platform::ui
