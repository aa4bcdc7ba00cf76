# frayloom_core: every line of our code plus JUCE's modules, compiled once.
# Tests, benchmarks, tools and the plug-in formats all link this one library.
# Paths start from this project's own folder, so that another project can add it with add_subdirectory.

get_filename_component(FRAYLOOM_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

file(GLOB_RECURSE FRAYLOOM_SOURCES CONFIGURE_DEPENDS
  "${FRAYLOOM_ROOT}/src/*.cpp")
# The LV2 binary's entry points stand in front of JUCE's and link into that binary only.
list(FILTER FRAYLOOM_SOURCES EXCLUDE REGEX "/src/plugin/Lv2Entry\\.cpp$")

add_library(frayloom_core STATIC ${FRAYLOOM_SOURCES})

# The editor's typeface, embedded so that it looks the same on every machine (Inter, SIL Open Font
# License, from Debian's fonts-inter; scripts/setup installs it).
set(FRAYLOOM_FONT_DIR "/usr/share/fonts/opentype/inter" CACHE PATH "Folder holding Inter-Medium/SemiBold/Bold.otf")
set(FRAYLOOM_FONTS
  "${FRAYLOOM_FONT_DIR}/Inter-Medium.otf"
  "${FRAYLOOM_FONT_DIR}/Inter-SemiBold.otf"
  "${FRAYLOOM_FONT_DIR}/Inter-Bold.otf")
foreach(font IN LISTS FRAYLOOM_FONTS)
  if(NOT EXISTS "${font}")
    message(FATAL_ERROR "${font} is missing: install fonts-inter (scripts/setup does) or set FRAYLOOM_FONT_DIR")
  endif()
endforeach()
juce_add_binary_data(frayloom_fonts HEADER_NAME FrayloomFonts.h NAMESPACE FrayloomFonts SOURCES ${FRAYLOOM_FONTS})
set_target_properties(frayloom_fonts PROPERTIES POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_libraries(frayloom_core PRIVATE frayloom_fonts)

# The plug-in binaries export only their entry points: two plug-ins built on different
# JUCE versions must never bind to each other's symbols inside one host.
set_target_properties(frayloom_core PROPERTIES
  CXX_VISIBILITY_PRESET hidden
  C_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)

# JUCE modules are linked privately so their sources compile into this library only;
# their include paths and definitions are re-exported below.
target_link_libraries(frayloom_core
  PRIVATE
    juce::juce_audio_utils
    juce::juce_audio_processors
    juce::juce_audio_formats
    juce::juce_audio_devices
    juce::juce_audio_basics
    juce::juce_gui_extra
    juce::juce_gui_basics
    juce::juce_graphics
    juce::juce_data_structures
    juce::juce_events
    juce::juce_core
  PUBLIC
    juce::juce_recommended_config_flags)

# Debian's JUCE decodes images with the system libpng and libjpeg.
if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
  target_link_libraries(frayloom_core PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()

target_compile_definitions(frayloom_core
  PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    # No plug-in hosting here: it lives in the host tests' own library (tests/CMakeLists.txt), so the
    # plug-ins carry none of it.
  INTERFACE
    $<TARGET_PROPERTY:frayloom_core,COMPILE_DEFINITIONS>)

target_include_directories(frayloom_core
  PUBLIC
    "${FRAYLOOM_ROOT}/src"
  INTERFACE
    $<TARGET_PROPERTY:frayloom_core,INCLUDE_DIRECTORIES>)

# JUCE's headers are system headers to us: GCC 12 finds dangling-pointer warnings in
# them, and those are not ours to fix. Our own code stays at -Wall -Wextra.
get_target_property(FRAYLOOM_JUCE_MODULES juce::juce_core INTERFACE_JUCE_MODULE_PATH)
target_include_directories(frayloom_core SYSTEM PUBLIC "${FRAYLOOM_JUCE_MODULES}"
  "${FRAYLOOM_JUCE_MODULES}/juce_audio_processors/format_types/LV2_SDK/lv2")

set(FRAYLOOM_WARNINGS -Wall -Wextra)
set_source_files_properties(${FRAYLOOM_SOURCES} PROPERTIES COMPILE_OPTIONS "${FRAYLOOM_WARNINGS}")

# Shared warning set for tests, benchmarks and tools.
add_library(frayloom_warnings INTERFACE)
target_compile_options(frayloom_warnings INTERFACE ${FRAYLOOM_WARNINGS})
