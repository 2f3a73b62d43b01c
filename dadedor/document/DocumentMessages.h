#pragma once
// Message texts the document's files share.

// Printed when a read or write starts while another one runs.
inline constexpr const char* kSerializerBusyText = "<error>Serializer should not be used during another serialization.\n";
