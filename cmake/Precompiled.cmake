# Headers nearly every file of a target includes, compiled once per target: parsing Qt's widget
# headers is most of a file's compile time. CMAKE_DISABLE_PRECOMPILE_HEADERS=ON turns it off.
set(QINGHE_PCH_STD
  algorithm cstdint filesystem functional map memory optional set stdexcept string string_view
  utility vector)
set(QINGHE_PCH_QT
  QApplication QByteArray QDir QFile QKeyEvent QLabel QLineEdit QObject QPushButton QSettings
  QString QStringList QTimer QToolButton QUrl QWidget)

# qinghe_precompile(TARGET [QT] [TEST]): the standard headers, Qt's widgets and GoogleTest.
function(qinghe_precompile target)
  cmake_parse_arguments(P "QT;TEST" "" "" ${ARGN})
  set(names ${QINGHE_PCH_STD})
  if(P_QT)
    list(APPEND names ${QINGHE_PCH_QT})
  endif()
  if(P_TEST)
    list(APPEND names gtest/gtest.h)
  endif()
  # C++ only: a target may hold generated C (the Wayland protocols).
  set(headers)
  foreach(name IN LISTS names)
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:<${name}$<ANGLE-R>>")
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
