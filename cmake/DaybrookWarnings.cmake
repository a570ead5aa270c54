# Warning flags and sanitizers shared by every target of the build.
set(DAYBROOK_WARNINGS
    -Wall -Wextra -Wpedantic -Wformat=2 -Wundef -Wnon-virtual-dtor -Woverloaded-virtual)
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:${DAYBROOK_WARNINGS}>"
                    "$<$<COMPILE_LANGUAGE:C>:-Wall;-Wextra;-Wpedantic;-Wformat=2;-Wundef>")
add_compile_options("$<$<CONFIG:Debug>:-Werror>")

if(DAYBROOK_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
