// Control numbers of LB_DLG_SELECT_RSC (the provider picker), shared by its template, the
// picker and its tests. OK and Cancel are the desktop's own 1 and 2.
#pragma once

namespace select_rsc_controls {

inline constexpr int kResourceList = 928;
inline constexpr int kListInactiveBox = 929;

}  // namespace select_rsc_controls
