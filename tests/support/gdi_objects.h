// GDI objects of this process, for tests that show nothing is left behind.
#pragma once

namespace testing_support {

// Counted in the shared handle table that the process environment block points to (the
// system's own counter is not implemented under Wine); -1 when there is no table.
int GdiObjectCount();

}  // namespace testing_support
