if(TARGET Qt6::Svg) # it reads the SVG sources themselves
    trovix_add_test(tst_artwork SOURCES tst_artwork.cpp LIBS trovix_artwork LABELS ui)
endif()
