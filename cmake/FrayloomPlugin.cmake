# The plug-in formats. All code comes from frayloom_core; the format targets compile only
# JUCE's thin client wrappers.

set(FRAYLOOM_FORMATS VST3 LV2 Standalone)
if(APPLE)
  list(APPEND FRAYLOOM_FORMATS AU)
endif()

juce_add_plugin(FrayloomPro
  PRODUCT_NAME "Frayloom Pro"
  COMPANY_NAME "Frayloom"
  BUNDLE_ID "org.frayloom.pro"
  PLUGIN_MANUFACTURER_CODE Fray
  PLUGIN_CODE Flpr
  FORMATS ${FRAYLOOM_FORMATS}
  IS_SYNTH FALSE
  NEEDS_MIDI_INPUT TRUE
  NEEDS_MIDI_OUTPUT FALSE
  IS_MIDI_EFFECT FALSE
  EDITOR_WANTS_KEYBOARD_FOCUS TRUE
  COPY_PLUGIN_AFTER_BUILD FALSE
  VST3_CATEGORIES Fx
  # JUCE's CMake warns about any LV2URI that is not an http URI. The URI hosts know this plug-in by, and
  # store in their sessions, is the URN defined below, which the LV2 wrapper reads before this one.
  LV2URI "https://frayloom.invalid/lv2/pro")

# The plug-in's LV2 identity: it must never change (tests/hosting/lv2_describe_test.sh checks it).
target_compile_definitions(FrayloomPro PUBLIC
  JucePlugin_LV2URI="urn:frayloom:pro"
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_VST3_CAN_REPLACE_VST2=0)

target_link_libraries(FrayloomPro PRIVATE frayloom_core)

# Hidden visibility leaves the C++ library's template instances and type information exported; a
# version script keeps each binary to its entry points, so that no host or other plug-in binds to them.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  if(TARGET FrayloomPro_VST3)
    target_link_options(FrayloomPro_VST3 PRIVATE "LINKER:--version-script=${FRAYLOOM_ROOT}/cmake/FrayloomVst3.map")
    set_property(TARGET FrayloomPro_VST3 APPEND PROPERTY LINK_DEPENDS "${FRAYLOOM_ROOT}/cmake/FrayloomVst3.map")
  endif()
  if(TARGET FrayloomPro_LV2)
    target_link_options(FrayloomPro_LV2 PRIVATE "LINKER:--version-script=${FRAYLOOM_ROOT}/cmake/FrayloomLv2.map")
    set_property(TARGET FrayloomPro_LV2 APPEND PROPERTY LINK_DEPENDS "${FRAYLOOM_ROOT}/cmake/FrayloomLv2.map")
  endif()
endif()

# The LV2 entry points are ours (src/plugin/Lv2Entry.cpp): they keep the host's time, which JUCE's wrapper
# forgets after each block, and stand in front of the wrapper's own, renamed here.
if(TARGET FrayloomPro_LV2)
  get_target_property(FRAYLOOM_JUCE_MODULES_DIR juce::juce_core INTERFACE_JUCE_MODULE_PATH)
  set_source_files_properties(
    "${FRAYLOOM_JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp"
    PROPERTIES COMPILE_DEFINITIONS "lv2_descriptor=juceLv2Descriptor;lv2ui_descriptor=juceLv2uiDescriptor")
  target_sources(FrayloomPro_LV2 PRIVATE "${FRAYLOOM_ROOT}/src/plugin/Lv2Entry.cpp")
  set_source_files_properties("${FRAYLOOM_ROOT}/src/plugin/Lv2Entry.cpp" PROPERTIES COMPILE_OPTIONS "${FRAYLOOM_WARNINGS}")
  target_include_directories(FrayloomPro_LV2 SYSTEM PRIVATE
    "${FRAYLOOM_JUCE_MODULES_DIR}/juce_audio_processors/format_types/LV2_SDK/lv2")
endif()

# The framework's LV2 writer labels the choice parameters' scale points with normalised values inside a
# plain range; hosts send what a label carries, so those values must be plain. The plug-in's own time
# input follows the framework's ports (tools/lv2_time_port.cpp). Both steps run after the framework's own,
# which writes dsp.ttl afresh at every link of the LV2 binary; the binary relinks when either tool changes,
# so that the bundle never keeps what an older tool wrote.
if(TARGET FrayloomPro_LV2)
  add_executable(lv2_scale_points "${FRAYLOOM_ROOT}/tools/lv2_scale_points.cpp")
  target_link_libraries(lv2_scale_points PRIVATE frayloom_core frayloom_warnings)
  add_executable(lv2_time_port "${FRAYLOOM_ROOT}/tools/lv2_time_port.cpp")
  target_link_libraries(lv2_time_port PRIVATE frayloom_core frayloom_warnings)
  add_dependencies(FrayloomPro_LV2 lv2_scale_points lv2_time_port)
  set_property(TARGET FrayloomPro_LV2 APPEND PROPERTY LINK_DEPENDS
    "$<TARGET_FILE:lv2_scale_points>" "$<TARGET_FILE:lv2_time_port>")
  add_custom_command(TARGET FrayloomPro_LV2 POST_BUILD
    COMMAND lv2_scale_points "$<TARGET_FILE_DIR:FrayloomPro_LV2>/dsp.ttl"
    COMMAND lv2_time_port "$<TARGET_FILE_DIR:FrayloomPro_LV2>/dsp.ttl"
    VERBATIM)
endif()
