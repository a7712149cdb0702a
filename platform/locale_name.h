// The character set of the user's locale, told from the locale's name alone, as the
// environment gives it: no locale is loaded, so that the answer costs nothing at start, is
// the same on every C library and holds for a UTF-8 locale that is named but not installed.
// Kept free of system headers so that the host's tests can check it.
#ifndef LUMO_PLATFORM_LOCALE_NAME_H
#define LUMO_PLATFORM_LOCALE_NAME_H

// The locale that decides the character set: the first of LC_ALL, LC_CTYPE and LANG that is
// set and not empty (each nullptr when unset); nullptr when none is.
inline const char* ctype_locale(const char* lc_all, const char* lc_ctype, const char* lang)
{
    const char* const names[] = {lc_all, lc_ctype, lang};
    for (const char* name : names)
        if (name && *name)
            return name;
    return nullptr;
}

// The byte as a lower-case letter when it is an ASCII capital: locale names are ASCII.
inline char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when the text from begin to end is the word, in any case.
inline bool same_word(const char* begin, const char* end, const char* word)
{
    for (; begin < end && *word; begin++, word++)
        if (ascii_lower(*begin) != *word)
            return false;
    return begin == end && !*word;
}

// True when a locale's name, language[_territory][.codeset][@modifier], names the UTF-8
// codeset: "UTF-8" or "utf8", in any case, with or without the hyphen. A name without a
// codeset ("C", "POSIX", "en_US") is of 8-bit characters, as the C locale is.
inline bool names_utf8(const char* name)
{
    while (*name && *name != '.' && *name != '@')
        name++;
    if (*name != '.')
        return false;
    const char* codeset = ++name;
    while (*name && *name != '@')
        name++;
    return same_word(codeset, name, "utf-8") || same_word(codeset, name, "utf8");
}

// True when the locale named by the environment's LC_ALL, LC_CTYPE and LANG (each nullptr
// when unset) is of 8-bit characters: every name but a UTF-8 one, and none at all.
inline bool locale_is_eight_bit(const char* lc_all, const char* lc_ctype, const char* lang)
{
    const char* name = ctype_locale(lc_all, lc_ctype, lang);
    return !name || !names_utf8(name);
}

#endif
