trovix_add_test(tst_artwork SOURCES tst_artwork.cpp LIBS trovix_artwork LABELS ui)
