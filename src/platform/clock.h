#pragma once

// Milliseconds from a monotonic clock.
[[nodiscard]] double getRealTime();
