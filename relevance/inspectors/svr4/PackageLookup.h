// The two package-database operations that other inspectors call directly to read an installed
// SVR4 package's values (its VERSION, for one): the database, and a package of it by instance
// name. The record's texts are bytes of the local character set.
#pragma once

#include "relevance/engine/registry/InspectorString.h"
#include "relevance/inspectors/svr4/PackageValues.h"

// The package database, refreshed as its construction does (packagedb). Throws NoSuchObject when
// the package directory is not known, its status cannot be read or it cannot be read.
packagedb packagedb_of_world();

// The first package of `db`, in cache order, whose instance name equals `name`'s UTF-8 bytes
// exactly (case matters). Throws NoSuchObject when there is none. The value keeps the record
// alive: read its values through Record().
packageinfo package_of_packagedb(const inspector_string& name, const packagedb& db);
