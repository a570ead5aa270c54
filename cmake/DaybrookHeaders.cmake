# daybrook_headers(<target> <folder>): the target's headers are included as "<folder>/x.h"
# through a folder of the build tree that holds <folder> alone, so that a target finds the
# headers of the targets it links and no others: an include that goes against the layers
# fails to compile unless the link is there too (and the layering test reads the links).
function(daybrook_headers target folder)
    set(root ${CMAKE_BINARY_DIR}/headers/${target})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    target_include_directories(${target} PUBLIC ${root})
endfunction()
