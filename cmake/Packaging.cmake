# The .deb that `cpack` builds from the install rules (see data/).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorvide)
set(CPACK_PACKAGE_VENDOR "The SorvIDE developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "IDE for the Sorvane Lisp for music composition and sound synthesis")
set(CPACK_PACKAGE_CONTACT "The SorvIDE developers <sorvide@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
