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
  LV2URI "urn:frayloom:pro")

# Debian's JUCE ignores the LV2URI argument; the wrapper reads this define instead.
target_compile_definitions(FrayloomPro PUBLIC
  JucePlugin_LV2URI="urn:frayloom:pro"
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_VST3_CAN_REPLACE_VST2=0)

target_link_libraries(FrayloomPro PRIVATE frayloom_core)
