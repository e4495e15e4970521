// Grid files that cannot be opened are tried again after a pause shared by the
// whole process; a test that shortens it must give the next test back the
// pause it found, or a later test of the retries sees the wrong one.
#ifndef KORVO_TESTS_SUPPORT_GRID_OPEN_RETRY_PAUSE_H
#define KORVO_TESTS_SUPPORT_GRID_OPEN_RETRY_PAUSE_H

#include "framework/grids/grid_reader.h"

namespace korvo_test {

class GridOpenRetryPause {
public:
    explicit GridOpenRetryPause(int milliseconds) : previous_(gridOpenRetryPause()) {
        setGridOpenRetryPause(milliseconds);
    }
    ~GridOpenRetryPause() { setGridOpenRetryPause(previous_); }
    GridOpenRetryPause(const GridOpenRetryPause&) = delete;
    GridOpenRetryPause& operator=(const GridOpenRetryPause&) = delete;

private:
    int previous_;
};

}  // namespace korvo_test

#endif
