trovix_add_test(tst_fileversion
    SOURCES tst_fileversion.cpp
    LIBS trovix_version
    LABELS ui)

trovix_add_test(tst_about
    SOURCES tst_about.cpp
    LIBS trovix_about trovix_core
    LABELS ui)
