// Control numbers of LB_DLG_FIND_DEF (the billing-type picker), shared by its template, the
// picker and its tests. OK and Cancel are the desktop's own 1 and 2.
#pragma once

namespace find_def_controls {

inline constexpr int kDefinitionList = 903;

}  // namespace find_def_controls
