// A library with three of the four libxml2 functions the zone reader binds, and not "xmlGetProp".
extern "C" {
void* xmlReadFile(const char*, const char*, int) {
    return nullptr;
}
void xmlFreeDoc(void*) {}
void* xmlDocGetRootElement(const void*) {
    return nullptr;
}
}
