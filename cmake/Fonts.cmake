# Fonts come from the pinned npm tarballs (scripts/setup) and the Debian emoji font.
set(KORVI_FONT_DIR "${CMAKE_BINARY_DIR}/fonts")
set(_bvp "${KORVI_DEPS_DIR}/_expo-google-fonts_be-vietnam-pro_0.4.1/package")
set(_osw "${KORVI_DEPS_DIR}/_expo-google-fonts_oswald_0.4.2/package")
set(KORVI_FONT_FILES "")
foreach(pair
    "${_bvp}/400Regular/BeVietnamPro_400Regular.ttf"
    "${_bvp}/500Medium/BeVietnamPro_500Medium.ttf"
    "${_bvp}/600SemiBold/BeVietnamPro_600SemiBold.ttf"
    "${_bvp}/700Bold/BeVietnamPro_700Bold.ttf"
    "${_bvp}/400Regular_Italic/BeVietnamPro_400Regular_Italic.ttf"
    "${_osw}/500Medium/Oswald_500Medium.ttf"
    "${_osw}/600SemiBold/Oswald_600SemiBold.ttf"
    "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf")
  if(NOT EXISTS "${pair}")
    message(FATAL_ERROR "Missing font ${pair}: run scripts/setup")
  endif()
  get_filename_component(_name "${pair}" NAME)
  configure_file("${pair}" "${KORVI_FONT_DIR}/${_name}" COPYONLY)
  list(APPEND KORVI_FONT_FILES "${KORVI_FONT_DIR}/${_name}")
endforeach()
