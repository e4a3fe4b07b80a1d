// Objects a process about to end need not tear down. The command line ends every command
// with std::_Exit once its output is out, and freeing a large qpdf document object by object
// costs about as long as parsing it; the window, which lives on, frees what it is done with.
//
// Any thread. Never throws.
#pragma once

#include <memory>

// Says that this process ends with std::_Exit as soon as its work is done (the command line
// calls it once at start). Off unless called.
void leave_teardown_to_process_end();
// Whether leave_teardown_to_process_end was called.
bool teardown_left_to_process_end();

// Ends `object`'s use: destroyed here, or, in a process that leaves teardown to its end,
// handed over to it (never destroyed; the system takes the memory back when the process ends).
template <class T> void dispose(std::unique_ptr<T> object) {
  if (teardown_left_to_process_end())
    (void)object.release();
}
