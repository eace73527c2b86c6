# FindJNI looks under JAVA_HOME; derive it from the javac on PATH when unset, so that the
# JDK whose javac builds the jar is the one whose headers the library is compiled against.
if(NOT DEFINED ENV{JAVA_HOME})
  find_program(VENTRIX_JAVAC javac REQUIRED)
  file(REAL_PATH "${VENTRIX_JAVAC}" VENTRIX_JAVAC_REAL)
  get_filename_component(VENTRIX_JDK_BIN "${VENTRIX_JAVAC_REAL}" DIRECTORY)
  get_filename_component(VENTRIX_JDK "${VENTRIX_JDK_BIN}" DIRECTORY)
  set(ENV{JAVA_HOME} "${VENTRIX_JDK}")
endif()
