# Turns Unicode's emoji-test.txt into a C++ table of its fully-qualified emojis:
#   cmake -DINPUT=emoji-test.txt -DOUTPUT=emoji_table.cpp -P GenerateEmojiTable.cmake
# Each row keeps the code points, the English name and the group; the client builds its
# categories and skin-tone choices from them.
if(NOT INPUT OR NOT OUTPUT)
  message(FATAL_ERROR "INPUT and OUTPUT are required")
endif()
file(READ "${INPUT}" content)
# List separators and brackets would split or glue the lines below.
string(REPLACE ";" "|" content "${content}")
string(REPLACE "[" "(" content "${content}")
string(REPLACE "]" ")" content "${content}")
string(REPLACE "\n" ";" lines "${content}")

set(rows "")
set(group "")
foreach(line IN LISTS lines)
  if(line MATCHES "^# group: (.*)$")
    set(group "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^([0-9A-F ]+[0-9A-F]) *\\| fully-qualified +# [^ ]+ E[0-9.]+ (.*)$")
    set(points "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    string(REPLACE "\\" "\\\\" name "${name}")
    string(REPLACE "\"" "\\\"" name "${name}")
    string(REGEX REPLACE " +" ";" points "${points}")
    # Hex escapes: a universal character name may not spell "*" or "#" (keycaps).
    set(text "")
    foreach(point IN LISTS points)
      string(APPEND text "\\x${point}")
    endforeach()
    string(APPEND rows "    {U\"${text}\", \"${name}\", \"${group}\"},\n")
  endif()
endforeach()

file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT}; do not edit.
#include \"utils/emoji_data.h\"

const std::span<const EmojiTableRow> kEmojiTable = [] {
    static const EmojiTableRow rows[] = {
${rows}    };
    return std::span<const EmojiTableRow>(rows);
}();
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
