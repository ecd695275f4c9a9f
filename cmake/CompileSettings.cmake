# One interface target carries the compile settings of every target of ours.
add_library(rm_settings INTERFACE)
target_compile_features(rm_settings INTERFACE cxx_std_20)
target_compile_options(rm_settings INTERFACE
  -Wall -Wextra -Wpedantic -Wold-style-cast -Wnon-virtual-dtor -Wshadow=local)
target_compile_definitions(rm_settings INTERFACE QT_NO_KEYWORDS QT_NO_FOREACH)
if(RM_WERROR)
  target_compile_options(rm_settings INTERFACE -Werror)
endif()
if(RM_SANITIZE)
  target_compile_options(rm_settings INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(rm_settings INTERFACE -fsanitize=address,undefined)
endif()
