# Settings every target of the project links: language level, Qt strictness, warnings.
add_library(syncwarden_common INTERFACE)
target_compile_features(syncwarden_common INTERFACE cxx_std_20)
target_compile_definitions(syncwarden_common INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_URL_CAST_FROM_STRING
    QT_USE_QSTRINGBUILDER
    QT_DISABLE_DEPRECATED_BEFORE=0x060400
)
target_compile_options(syncwarden_common INTERFACE -Wall -Wextra)

if(SYNCWARDEN_SANITIZE)
    target_compile_options(syncwarden_common INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(syncwarden_common INTERFACE -fsanitize=address,undefined)
endif()
