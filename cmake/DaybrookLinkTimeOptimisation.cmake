# Release builds optimise the report's per-row path at link time: a row crosses the access
# layer's keyed reads, the day reader and the row formatter, small functions in static
# libraries that only the link can inline into one another. The engine and the utility
# library are shared libraries: their entry points stay calls.
include(CheckIPOSupported)
check_ipo_supported(RESULT DAYBROOK_LTO_SUPPORTED LANGUAGES CXX)

function(daybrook_optimise_at_link)
    if(DAYBROOK_LTO_SUPPORTED)
        set_property(TARGET ${ARGN} PROPERTY INTERPROCEDURAL_OPTIMIZATION_RELEASE ON)
    endif()
endfunction()
